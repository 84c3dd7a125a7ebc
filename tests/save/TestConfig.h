#pragma once
// Integrity constants for tests only, so no test depends on the shipped values.
#include "save/IntegrityConfig.h"

namespace testsupport {

inline save::IntegrityConfig TestConfig() {
  return {{"Tbl0Aaaa", "Tbl1Bbbb", "Tbl2Cccc", "Tbl3Dddd", "Tbl4Eeee"}, "PrivateKeyForTests20"};
}

}  // namespace testsupport
