/*
 * Makes the render components known by type, then gives textures and materials a loader each,
 * which turns a path into an asset and passes on an error text.
 */
#include "engine/render/RenderRegistration.h"

#include "engine/core/Asset.h"
#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Sky.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace eng {

void RegisterRenderComponents() {
  RegisterType<Camera>();
  RegisterType<Light>();
  RegisterType<SkyBox>();
  RegisterType<MeshRenderer>();
  RegisterType<SpriteRenderer>();
  RegisterType<ParticleEffect>();
  // A loader that is already registered is kept, whether it came from an earlier call or from
  // elsewhere.
  if (!Assets::HasLoader(typeid(Texture)))
    Assets::Register<Texture>("texture", [](const std::string& path, std::string& error) {
      return Texture::FromFile(path, error);
    });
  if (!Assets::HasLoader(typeid(Material)))
    Assets::Register<Material>("material", [](const std::string& path, std::string& error) {
      return Material::LoadFile(path, error);
    });
}

}  // namespace eng
