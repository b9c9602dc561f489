// The owner of one texture, kept beside the quads that draw with it.
#pragma once

class IDirect3DTexture9;

class TextureHolder {
 public:
  TextureHolder() = default;
  TextureHolder(const TextureHolder&) = delete;
  TextureHolder& operator=(const TextureHolder&) = delete;

  // Releases the texture when there is one and forgets it. Storing a new
  // pointer into `texture` does not release the old one: whoever replaces a
  // texture releases it first.
  void Release();

  IDirect3DTexture9* texture = nullptr;
};
