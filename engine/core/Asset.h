#pragma once
// Assets that scenes refer to by path (clips, materials, textures, meshes). Each asset kind
// registers one loader; assets are loaded once per path and shared.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace eng {

/// A reference to a loaded asset of type T, as a scene field holds it.
template <class T>
struct Asset {
  std::shared_ptr<T> ptr;
  std::string path;  ///< as written in the scene, relative to the assets folder
  T* Get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  explicit operator bool() const { return ptr != nullptr; }
};

class Assets {
 public:
  /// Loads the file at fullPath; returns nullptr and sets error on failure.
  using Loader = std::function<std::shared_ptr<void>(const std::string& fullPath, std::string& error)>;

  /// Root folder of the game's assets (the assets/ folder of the build).
  static void SetRoot(std::string root);
  static const std::string& Root();

  /// Registers the loader of asset type T; kindName names it in error messages.
  template <class T>
  static void Register(std::string kindName, std::function<std::shared_ptr<T>(const std::string&, std::string&)> load) {
    RegisterRaw(typeid(T), std::move(kindName),
                [load = std::move(load)](const std::string& p, std::string& e) -> std::shared_ptr<void> { return load(p, e); });
  }
  /// The asset at path (relative to Root()), loaded on first use; nullptr and error on failure.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path, std::string& error) {
    return std::static_pointer_cast<T>(LoadRaw(typeid(T), path, error));
  }
  static std::shared_ptr<void> LoadRaw(std::type_index type, const std::string& path, std::string& error);
  static bool HasLoader(std::type_index type);
  /// Full path of a file under the asset roots (the first root that has it); empty when none.
  static std::string Resolve(const std::string& path);
  /// Drops every cached asset (tests, shutdown).
  static void Clear();

 private:
  static void RegisterRaw(std::type_index type, std::string kindName, Loader load);
};

}  // namespace eng
