// The standing characters' sizes: texture and body rectangle per id 1..43
// (id 0 is the archive's empty stub), and which face pictures each one has.
#pragma once

namespace lumo::paint {

struct CharacterMetrics {
  int textureWidth, textureHeight;  // the body picture
  int bodyWidth, bodyHeight;        // the figure, at the picture's top-left
};
extern const CharacterMetrics kCharacterMetrics[44];

// None: no face pictures (the body carries the face). Small: 256 x 256,
// Large: 512 x 512, both over the body's top-left. BodySized: the body's
// picture size, the face at the same pixels as on the body.
enum class FaceKind { None, Small, Large, BodySized };
FaceKind FaceKindOf(int id);
void FacePictureSize(int id, int& width, int& height);

}  // namespace lumo::paint
