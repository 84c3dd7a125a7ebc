#pragma once
// What the scenario's parser, expressions and runner share: words, literals, comparisons and the
// limits of scenario numbers.
#include <set>
#include <string>
#include <vector>

#include "engine/app/Frame.h"
#include "engine/core/Reflection.h"

namespace eng::scenario {

constexpr int kFramesPerSecond = kHeadlessFramesPerSecond;
constexpr double kNear = 1e-4;       // tolerance of ~=

inline const std::set<std::string> kOps = {"==", "!=", "<", "<=", ">", ">=", "~="};

// Limits of scenario numbers: longer waits are typing mistakes, and every count must fit the
// int it is kept in.
constexpr double kMaxFrames = 10'000'000;  // 46 hours of frames
constexpr double kMaxSeconds = kMaxFrames / kFramesPerSecond;
constexpr double kMaxCoordinate = 1'000'000;

// Splits a line into words; cols gets each word's 1-based column (in characters).
std::vector<std::string> SplitWords(const std::string& line, std::string& error, std::vector<int>* cols = nullptr);
// Splits "A.B[2].c" at dots that are not inside brackets.
std::vector<std::string> SplitPath(const std::string& expr);
// "Name[3]" -> ("Name", 3); "Name" -> ("Name", -1). False on a malformed index.
bool SplitIndex(const std::string& seg, std::string& name, int& index);
// A finite decimal number and nothing else.
bool ParseNumber(const std::string& s, double& out);
bool FitsFloat(double d);
// A number in [lo, hi]; whole says it must have no fraction.
bool ParseInRange(const std::string& s, double lo, double hi, bool whole, double& out);
// "(1, 2, 3)" or "1,2,3" -> floats.
bool ParseVector(const std::string& s, std::vector<float>& out);
Value ParseLiteral(const std::string& s);
bool AsVector(const Value& v, std::vector<float>& out);
bool Compare(const Value& actual, const std::string& op, const std::string& literal, std::string& error);
// The object a value names (an object, or a component's object); null otherwise.
Object* ObjectOf(const Value& v);

}  // namespace eng::scenario
