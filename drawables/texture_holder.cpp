/*
 * Gives up the held texture; nulling the pointer makes repeated calls do nothing.
 */
#include "drawables/texture_holder.h"

#include "platform/direct3d9.h"

void TextureHolder::Release() {
  if (texture != nullptr) {
    texture->Release();
    texture = nullptr;
  }
}
