// The standing characters' sizes: texture and body rectangle per id 1..43
// (id 0 is the archive's empty stub), and which face pictures each one has.
#pragma once

#include "content_layout.h"

namespace lumo::paint {

// The body picture's size and the figure's rectangle, shared with lint.
using layout::CharacterMetrics;
using layout::kCharacterMetrics;

// None: no face pictures (the body carries the face; this content's choice
// for the full-screen scene characters 4, 5, 9, 41). Otherwise the engine's
// face rule: Small: 256 x 256, Large: 512 x 512, both over the body's
// top-left. BodySized: the body's picture size, the face at the same pixels
// as on the body.
enum class FaceKind { None, Small, Large, BodySized };
FaceKind FaceKindOf(int id);
void FacePictureSize(int id, int& width, int& height);

}  // namespace lumo::paint
