// Shared pieces of the demo's pictures: the registry of named pictures, the
// per-thread fonts, the palette and the widgets every atlas draws its cells with.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "font_face.h"

namespace lumo::paint {

using draw::Canvas;
using draw::Colour;
using draw::Point;

enum class Format { Png, Jpeg };

struct Picture {
  std::string name;  // file stem, e.g. "bg14" or "ch06_mouth2"
  Format format;
  std::function<Canvas()> draw;
  std::string FileName() const { return name + (format == Format::Png ? ".png" : ".jpg"); }
};

void AddUiPictures(std::vector<Picture>& out);
void AddScenePictures(std::vector<Picture>& out);
void AddCharacterPictures(std::vector<Picture>& out);
void AddEffectPictures(std::vector<Picture>& out);

// FreeType faces are not shared between threads: each drawing thread has its own.
struct Fonts {
  draw::FontFace sans{draw::FontStyle::Sans};
  draw::FontFace serif{draw::FontStyle::Serif};
  draw::FontFace bold{draw::FontStyle::Bold};
};
Fonts& ThreadFonts();

// The demo's palette.
inline const Colour kNight = draw::Rgb(0x141a2e);
inline const Colour kPanel = draw::Rgb(0x1c2540);
inline const Colour kPanelLight = draw::Rgb(0x33416b);
inline const Colour kGold = draw::Rgb(0xf2c46d);
inline const Colour kSky = draw::Rgb(0x8fd3f0);
inline const Colour kRose = draw::Rgb(0xf29bb2);
inline const Colour kWhite = draw::Rgb(0xffffff);
inline const Colour kGrey = draw::Rgb(0x8a90a0);

enum class Look { Normal, Lit, Pressed, Greyed };

// A translucent rounded button with a centred label.
void DrawButton(Canvas& c, float x, float y, float w, float h, std::string_view label, Look look, int fontPx = 17);
// A text-only menu row: the label left-aligned in the middle of the row, a
// soft highlight bar when lit.
void DrawMenuRow(Canvas& c, float x, float y, float w, float h, std::string_view label, Look look, int fontPx = 18,
                 float indent = 44);
// Text with a one-pixel dark shadow, for labels over pictures.
void DrawShadowText(Canvas& c, draw::FontFace& face, std::string_view text, float x, float baseline, Colour colour);
void DrawShadowTextCentred(Canvas& c, draw::FontFace& face, std::string_view text, float x, float y, float w, float h,
                           Colour colour);
// The 36x36 press indicator: a small golden star in a ring.
void DrawPressIcon(Canvas& c, float x, float y);
// A filled triangle pointing up (0), right (1), down (2) or left (3) inside the box.
void DrawTriangle(Canvas& c, float x, float y, float w, float h, int direction, const draw::Paint& paint);
// A five-pointed star.
void DrawStar(Canvas& c, float cx, float cy, float outer, float inner, float rotation, const draw::Paint& paint);
// A framed translucent panel.
void DrawPanel(Canvas& c, float x, float y, float w, float h, float radius = 12, float alpha = 0.82f);
// A screen heading: large white serif text with a gold underline.
void DrawHeading(Canvas& c, std::string_view text, float x, float baseline);

// Full-size background picture of archive 2 entry 1..28 (1024 x 1024, or
// 2048 x 1024 for entry 21); the scene lies in its top-left content area.
Canvas DrawBackground(int entry);
// A decorative screen backdrop 800 x 600 for the system screens.
Canvas DrawScreenBackdrop(std::uint32_t seed, Colour top, Colour bottom);

}  // namespace lumo::paint
