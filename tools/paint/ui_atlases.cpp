// The system's atlases (archive 1): message window, right-click menu, auto-mode
// bar, cursor sheet, wait icon, title menu and the screens' atlases.
#include <cmath>
#include <string>

#include "paint_common.h"

namespace lumo::paint {

using namespace draw;

namespace {

// --- message window, 256 x 256 --------------------------------------------------
// The frame is one 128 x 96 window cut into nine slices; the middle column and
// row are stretched, so every colour change runs across them, never along.
Canvas MessageWindow() {
  Canvas c(256, 256);
  Paint body = LinearGradient({0, 0}, WithAlpha(draw::Rgb(0x202b4d), 0.80f), {0, 96}, WithAlpha(draw::Rgb(0x121830), 0.86f));
  c.FillRoundRect(1, 1, 126, 94, 12, body);
  c.StrokeRoundRect(2, 2, 124, 92, 11, 1.6f, Solid(WithAlpha(kWhite, 0.75f)));
  c.StrokeRoundRect(6, 6, 116, 84, 8, 1.0f, Solid(WithAlpha(kGold, 0.45f)));
  // A divider before the side buttons (they stand 31 pixels from the right edge).
  c.FillRect(91, 12, 1, 72, Solid(WithAlpha(kWhite, 0.25f)));
  // Side buttons: back (up), log, forward (down); normal, hover, pressed rows.
  for (int b = 0; b < 3; ++b) {
    float x = 128.0f + 16.0f * b;
    for (int row = 0; row < 3; ++row) {
      float y = 32.0f * row;
      Colour fill = row == 0 ? WithAlpha(kWhite, 0.78f) : (row == 1 ? kGold : Mix(kGold, kRose, 0.4f));
      float off = row == 2 ? 1.0f : 0.0f;
      if (row > 0) c.FillRoundRect(x, y, 11, 17, 3, Solid(WithAlpha(kWhite, row == 1 ? 0.18f : 0.28f)));
      if (b == 0) DrawTriangle(c, x + 1.5f, y + 4 + off, 8, 7, 0, Solid(fill));
      if (b == 2) DrawTriangle(c, x + 1.5f, y + 6 + off, 8, 7, 2, Solid(fill));
      if (b == 1) {
        for (int l = 0; l < 3; ++l) c.FillRect(x + 2, y + 4 + 4 * l + off, 7, 1.6f, Solid(fill));
      }
    }
  }
  // Click-wait sign: a small gem that drops in three steps.
  for (int q = 0; q < 3; ++q) {
    float x = 16.0f * q, y = 191.0f;
    float gy = y + 2 + 2.0f * q;  // the gem stays inside rows 191..207
    std::vector<Point> gem = {{x + 8, gy}, {x + 13, gy + 5}, {x + 8, gy + 10}, {x + 3, gy + 5}};
    c.FillPolygon(gem, LinearGradient({0, gy}, kWhite, {0, gy + 10}, kGold));
    c.FillEllipse(x + 8, gy + 5, 5, 5, RadialGradient({x + 8, gy + 5}, 5, WithAlpha(kGold, 0.35f), WithAlpha(kGold, 0.0f)));
  }
  return c;
}

// --- auto-mode bar, 256 x 256 ------------------------------------------------------
Canvas AutoModeBar() {
  Canvas c(256, 256);
  // Two 80-pixel bands: rows 0..80 (pieces 0 and 1) and 80..160 (pieces 2 and 3),
  // dark at the top and fading out downwards.
  for (int band = 0; band < 2; ++band) {
    float y0 = 80.0f * band;
    c.FillRect(0, y0, 256, 80,
               LinearGradientStops({0, y0}, {0, y0 + 80},
                                   {{0.0f, WithAlpha(kNight, 0.88f)}, {0.55f, WithAlpha(kNight, 0.7f)}, {1.0f, WithAlpha(kNight, 0.0f)}}));
    c.FillRect(0, y0 + 56, 256, 1.2f, Solid(WithAlpha(kGold, 0.35f)));
  }
  FontFace& face = ThreadFonts().bold;
  face.SetPixelSize(13);
  // Piece 3 is drawn at x 552..800: the caption sits left of the button (x 670).
  DrawShadowText(c, face, "AUTO", 8 + 50, 80 + 36, WithAlpha(kGold, 0.95f));
  face.SetPixelSize(12);
  DrawShadowText(c, face, "オートモード", 8 + 38, 80 + 52, WithAlpha(kWhite, 0.8f));
  // Button cells 54 x 48: columns normal, hover, pressed; rows "pause" (y 160) and "resume" (y 208).
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      float x = 54.0f * col, y = 160.0f + 48.0f * row;
      Look look = col == 0 ? Look::Normal : (col == 1 ? Look::Lit : Look::Pressed);
      DrawButton(c, x + 1, y + 1, 52, 46, "", look);
      Colour ink = look == Look::Lit ? kNight : kWhite;
      float off = col == 2 ? 1.0f : 0.0f;
      if (row == 0) {
        c.FillRoundRect(x + 20, y + 9 + off, 5, 15, 1.5f, Solid(ink));
        c.FillRoundRect(x + 29, y + 9 + off, 5, 15, 1.5f, Solid(ink));
      } else {
        DrawTriangle(c, x + 21, y + 9 + off, 14, 15, 1, Solid(ink));
      }
      face.SetPixelSize(11);
      face.DrawTextCentred(c, row == 0 ? "停止" : "再開", x, y + 27 + off, 54, 16, ink);
    }
  }
  return c;
}

// --- cursor sheet, 128 x 128, and the wait icon, 64 x 32 -------------------------
void DrawPointer(Canvas& c, float x, float y, float sparkle, float angle) {
  std::vector<Point> arrow = {{x + 0.5f, y + 0.5f}, {x + 0.5f, y + 21}, {x + 6, y + 16}, {x + 10, y + 25},
                              {x + 13, y + 24}, {x + 9, y + 15}, {x + 16, y + 15}};
  std::vector<Point> shadow;
  for (Point p : arrow) shadow.push_back({p.x + 1.5f, p.y + 1.5f});
  c.FillPolygon(shadow, Solid(WithAlpha(kNight, 0.45f)));
  c.FillPolygon(arrow, Solid(kNight));
  std::vector<Point> inner = {{x + 2.6f, y + 4.2f},  {x + 2.6f, y + 17.6f}, {x + 6.4f, y + 13.8f},
                              {x + 10.4f, y + 22.4f}, {x + 11.2f, y + 22.1f}, {x + 7.4f, y + 13.5f},
                              {x + 12.6f, y + 13.5f}};
  c.FillPolygon(inner, LinearGradient({x, y}, kWhite, {x + 12, y + 22}, draw::Rgb(0xdfe9ff)));
  if (sparkle > 0.0f) {
    float r = 3.0f + 3.5f * sparkle;
    // Glow and star stay inside the 32 x 32 cell.
    c.FillEllipse(x + 21, y + 10, r + 3, r + 3, RadialGradient({x + 21, y + 10}, r + 3, WithAlpha(kGold, 0.5f * sparkle), WithAlpha(kGold, 0.0f)));
    DrawStar(c, x + 21, y + 10, r, r * 0.42f, angle, Solid(WithAlpha(Mix(kWhite, kGold, 0.5f), 0.4f + 0.6f * sparkle)));
  } else {
    DrawStar(c, x + 21, y + 10, 3.0f, 1.3f, 0, Solid(WithAlpha(kGold, 0.8f)));
  }
}

Canvas CursorSheet() {
  Canvas c(128, 128);
  // Cell 0 rests; cells 1..7 let a star on the pointer twinkle and turn.
  static const float kSparkle[8] = {0.0f, 0.3f, 0.65f, 1.0f, 0.8f, 0.55f, 0.3f, 0.12f};
  for (int n = 0; n < 8; ++n) DrawPointer(c, 32.0f * (n % 4), 32.0f * (n / 4), kSparkle[n], 0.25f * n);
  return c;
}

Canvas WaitIcon() {
  Canvas c(64, 32);
  // The engine shows v 0.05..1: the top two rows stay clear.
  c.FillRoundRect(1, 4, 62, 26, 13, LinearGradient({0, 4}, WithAlpha(kPanelLight, 0.9f), {0, 30}, WithAlpha(kPanel, 0.9f)));
  c.StrokeRoundRect(1.5f, 4.5f, 61, 25, 12.5f, 1.2f, Solid(WithAlpha(kWhite, 0.7f)));
  // An hourglass and three dots.
  c.FillPolygon({{10, 10}, {20, 10}, {15, 17}}, Solid(kGold));
  c.FillPolygon({{15, 17}, {20, 24}, {10, 24}}, Solid(WithAlpha(kGold, 0.7f)));
  c.FillRect(9, 9, 12, 1.5f, Solid(kWhite));
  c.FillRect(9, 24, 12, 1.5f, Solid(kWhite));
  for (int i = 0; i < 3; ++i) c.FillEllipse(32.0f + 9.0f * i, 17, 2.8f, 2.8f, Solid(WithAlpha(kWhite, 0.5f + 0.25f * i)));
  return c;
}

// --- right-click menu, 512 x 512 ---------------------------------------------------
Canvas RightClickMenu() {
  Canvas c(512, 512);
  auto row = [&](float x, float y, float w, const char* label, Look look) { DrawButton(c, x, y + 6, w, 24, label, look, 14); };
  // The 256-wide rows stand at panel x + 12 in a 262-wide panel: what they
  // draw keeps to the left 238 pixels, inside the panel's right margin.
  constexpr float kRowWidth = 238;
  const char* labels[] = {"タイトルへ戻る", nullptr, "環境設定", "セーブ", "文字の速さ"};
  for (int r = 0; r < 5; ++r) {
    if (!labels[r]) continue;
    row(0, 36.0f * r, kRowWidth, labels[r], Look::Normal);
    row(256, 36.0f * r, kRowWidth, labels[r], Look::Lit);
  }
  // Row 36: display-mode label 148, full screen 35, windowed 44; lit copies at x + 256.
  for (int lit = 0; lit < 2; ++lit) {
    float x0 = 256.0f * lit;
    Look look = lit ? Look::Lit : Look::Normal;
    row(x0, 36, 148, "画面モード", look);
    row(x0 + 148, 36, 35, "全", look);
    row(x0 + 183, 36, 44, "窓", look);
  }
  // Slider row: seven ticks 16 pixels apart; the knob (36 wide) stands on tick k
  // at row x 58 + 16k, so each tick mark is at 76 + 16k.
  for (int lit = 0; lit < 2; ++lit) {
    float x0 = 256.0f * lit, y0 = 180;
    Colour ink = lit ? kGold : WithAlpha(kWhite, 0.85f);
    c.FillRoundRect(x0 + 2, y0 + 8, kRowWidth - 4, 20, 10, Solid(WithAlpha(kPanel, 0.75f)));
    c.FillRect(x0 + 72, y0 + 17, 108, 2, Solid(ink));
    for (int k = 0; k < 7; ++k) c.FillRect(x0 + 75 + 16 * k, y0 + 12, 2, 12, Solid(ink));
    FontFace& face = ThreadFonts().bold;
    face.SetPixelSize(12);
    DrawShadowText(c, face, "遅い", x0 + 28, y0 + 23, ink);
    DrawShadowText(c, face, "速い", x0 + 186, y0 + 23, ink);
  }
  row(0, 216, kRowWidth, "閉じる", Look::Normal);
  row(256, 216, kRowWidth, "閉じる", Look::Lit);
  // Press indicator, knob, knob lit.
  DrawPressIcon(c, 0, 252);
  for (int lit = 0; lit < 2; ++lit) {
    float x = 36.0f + 36.0f * lit, y = 252;
    c.FillEllipse(x + 18, y + 18, 8, 8, RadialGradient({x + 15, y + 15}, 10, lit ? kWhite : draw::Rgb(0xe8eefc), lit ? kGold : kSky));
    c.StrokeEllipse(x + 18, y + 18, 8, 8, 1.2f, Solid(kNight));
  }
  // Confirm question and answers.
  {
    FontFace& face = ThreadFonts().bold;
    face.SetPixelSize(15);
    DrawShadowTextCentred(c, face, "タイトルに戻りますか？", 0, 288 + 6, 227, 24, kWhite);
  }
  row(0, 324, 108, "はい", Look::Normal);
  row(108, 324, 108, "はい", Look::Lit);
  row(0, 360, 108, "いいえ", Look::Normal);
  row(108, 360, 108, "いいえ", Look::Lit);
  // The panel 262 x 204 at (250, 308); its top 76 and bottom 32 rows (256 wide)
  // also frame the confirm dialog, so the frame reads well when cut there.
  // Nearly opaque, so that the dialog over the panel reads clearly.
  DrawPanel(c, 250, 308, 262, 204, 12, 0.95f);
  return c;
}

// --- title menu, 512 x 512 ---------------------------------------------------------------
Canvas TitleMenu() {
  Canvas c(512, 512);
  const char* labels[8] = {"はじめから", "つづきから", "環境設定", "ギャラリー", "音楽鑑賞", "おまけ", "終了", "画面モード"};
  for (int i = 0; i < 8; ++i) {
    DrawMenuRow(c, 0, 36.0f * i, 256, 36, labels[i], Look::Normal, i < 2 ? 20 : 17);
    DrawMenuRow(c, 256, 36.0f * i, 256, 36, labels[i], Look::Lit, i < 2 ? 20 : 17);
  }
  DrawMenuRow(c, 0, 360, 256, 36, labels[4], Look::Greyed, 17);
  DrawMenuRow(c, 256, 360, 256, 36, labels[4], Look::Greyed, 17);
  // Display-mode toggle, 128 x 36: left half full screen, right half windowed.
  for (int pic = 0; pic < 2; ++pic) {
    float x0 = 256.0f + 128.0f * pic;  // 256: windowed lit, 384: full screen lit
    DrawButton(c, x0 + 1, 294, 44, 24, "全画面", pic == 1 ? Look::Lit : Look::Normal, 11);
    DrawButton(c, x0 + 46, 294, 44, 24, "窓", pic == 0 ? Look::Lit : Look::Normal, 12);
  }
  DrawPressIcon(c, 0, 324);
  return c;
}

// --- settings, 1024 x 1024 ---------------------------------------------------------
Canvas SettingsAtlas() {
  Canvas c(1024, 1024);
  Canvas back = DrawScreenBackdrop(9, draw::Rgb(0x2a3a6e), draw::Rgb(0x0f1428));
  DrawHeading(back, "環境設定", 40, 62);
  DrawPanel(back, 28, 80, 316, 240, 14, 0.55f);   // text, SE and BGM groups, defaults
  DrawPanel(back, 28, 470, 744, 118, 14, 0.62f);  // option captions at (40, 488) and (40, 552)
  back.FillRect(44, 150, 280, 1, Solid(WithAlpha(kWhite, 0.3f)));
  back.FillRect(44, 258, 280, 1, Solid(WithAlpha(kWhite, 0.3f)));
  c.Copy(back, 0, 0, 800, 600, 0, 0);
  auto pair = [&](float y, const char* label) {
    DrawButton(c, 0, y, 184, 36, label, Look::Normal);
    DrawButton(c, 184, y, 184, 36, label, Look::Lit);
  };
  pair(600, "タイトルへ");
  pair(936, "ゲームへ戻る");
  pair(744, "初期設定");
  pair(780, "サンプル表示");
  // Labels (text, SE, BGM): plain captions, lit in gold. The text label's
  // word ends before x 75 of its cell, where the mode rows stand over it.
  const char* labels[3] = {"テキスト", "効果音", "ＢＧＭ"};
  for (int i = 0; i < 3; ++i) {
    float y = 636.0f + 36.0f * i;
    DrawMenuRow(c, 0, y, 184, 36, labels[i], Look::Normal, 15, 12);
    DrawMenuRow(c, 184, y, 184, 36, labels[i], Look::Lit, 15, 12);
  }
  // Mode rows: the left 128 pixels take the pointer; the rest stays clear.
  const char* modes[2] = {"オート", "クリック"};
  for (int j = 0; j < 2; ++j) {
    float y = 816.0f + 24.0f * j;
    DrawMenuRow(c, 0, y, 128, 24, modes[j], Look::Normal, 14, 12);
    DrawMenuRow(c, 184, y, 128, 24, modes[j], Look::Lit, 14, 12);
  }
  // Option rows: cells 34 and 40 wide; left lit, right lit, none lit.
  for (int k = 0; k < 3; ++k) {
    float y = 864.0f + 24.0f * k;
    DrawButton(c, 0, y, 34, 24, "有", k == 0 ? Look::Lit : Look::Normal, 12);
    DrawButton(c, 34, y, 40, 24, "無", k == 1 ? Look::Lit : Look::Normal, 12);
  }
  // Knobs (SE at y 864, BGM at y 912) and the level scale 192 x 24 between them.
  for (int k = 0; k < 2; ++k) {
    float y = 864.0f + 48.0f * k;
    Colour tint = k == 0 ? kSky : kRose;
    c.FillRoundRect(184 + 12, y + 1, 16, 22, 5, LinearGradient({0, y}, kWhite, {0, y + 24}, tint));
    c.StrokeRoundRect(184 + 12.5f, y + 1.5f, 15, 21, 5, 1.2f, Solid(kNight));
  }
  {
    // The scale is drawn 184 wide from screen x 187; its ticks stand under
    // the knobs' centres for levels 0..10 (knob x 186..263, 40 wide).
    constexpr float kKnobX[11] = {186, 193, 201, 209, 217, 224, 231, 239, 247, 255, 263};
    auto tickX = [&](int level) { return (kKnobX[level] + 20.0f - 187.0f) * 192.0f / 184.0f; };
    float x0 = 184, y0 = 888;
    float left = tickX(0), right = tickX(10);
    c.FillRoundRect(x0 + left - 2, y0 + 10, right - left + 4, 4, 2,
                    LinearGradient({x0 + left, 0}, WithAlpha(kSky, 0.6f), {x0 + right, 0}, kGold));
    for (int i = 0; i <= 10; ++i) {
      c.FillRect(x0 + tickX(i) - 0.75f, y0 + (i % 5 == 0 ? 4 : 7), 1.5f, i % 5 == 0 ? 16 : 10,
                 Solid(WithAlpha(kWhite, 0.8f)));
    }
  }
  DrawPanel(c, 608, 708, 416, 313, 16, 0.9f);
  DrawPressIcon(c, 368, 600);
  return c;
}

// --- music room, 1024 x 1024 -------------------------------------------------------
Canvas MusicRoomAtlas() {
  Canvas c(1024, 1024);
  Canvas back = DrawScreenBackdrop(10, draw::Rgb(0x3a2452), draw::Rgb(0x10122a));
  DrawHeading(back, "音楽鑑賞", 40, 62);
  DrawPanel(back, 30, 130, 350, 432, 14, 0.55f);
  DrawPanel(back, 390, 130, 380, 432, 14, 0.55f);
  for (int t = 0; t < 13; ++t) back.FillRect(44, 173.0f + 32 * t, 320, 1, Solid(WithAlpha(kWhite, 0.12f)));
  for (int t = 0; t < 12; ++t) back.FillRect(404, 173.0f + 32 * t, 350, 1, Solid(WithAlpha(kWhite, 0.12f)));
  // Music notes as decoration by the play button.
  FontFace& face = ThreadFonts().sans;
  face.SetPixelSize(40);
  face.DrawText(back, "♪", 300, 120, WithAlpha(kGold, 0.5f));
  face.DrawText(back, "♪", 460, 108, WithAlpha(kSky, 0.4f));
  c.Copy(back, 0, 0, 800, 600, 0, 0);
  DrawButton(c, 0, 600, 184, 36, "戻る", Look::Normal);
  DrawButton(c, 184, 600, 184, 36, "戻る", Look::Lit);
  // Track icons: selected/playing (also the press icon), normal, lit.
  DrawPressIcon(c, 368, 600);
  c.FillEllipse(404 + 18, 600 + 18, 7, 7, Solid(WithAlpha(kWhite, 0.6f)));
  c.FillEllipse(440 + 18, 600 + 18, 9, 9, RadialGradient({458, 618}, 10, kWhite, kGold));
  // Play / stop, 64 x 64: columns normal, lit, pressed; row 0 stop, row 64 play.
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      float x = 800.0f + 64.0f * col, y = 64.0f * row;
      float off = col == 2 ? 1.5f : 0.0f;
      Colour ring = col == 1 ? kGold : (col == 2 ? Mix(kGold, kRose, 0.5f) : WithAlpha(kWhite, 0.85f));
      c.FillEllipse(x + 32, y + 32 + off, 28, 28, RadialGradient({x + 26, y + 24}, 34, kPanelLight, kPanel));
      c.StrokeEllipse(x + 32, y + 32 + off, 27, 27, 2.5f, Solid(ring));
      if (row == 0)
        c.FillRoundRect(x + 22, y + 22 + off, 20, 20, 3, Solid(ring));
      else
        DrawTriangle(c, x + 25, y + 19 + off, 20, 26, 1, Solid(ring));
    }
  }
  return c;
}

// --- gallery UI, 1024 x 1024 -------------------------------------------------------
void ArrowButtons(Canvas& c, float y, int direction) {
  for (int k = 0; k < 3; ++k) {
    float x = 596.0f + 36.0f * k;
    Look look = k == 0 ? Look::Normal : (k == 1 ? Look::Lit : Look::Pressed);
    DrawButton(c, x, y, 36, 36, "", look);
    Colour ink = look == Look::Lit ? kNight : kWhite;
    float off = k == 2 ? 1.0f : 0.0f;
    DrawTriangle(c, x + 11, y + 11 + off, 14, 13, direction, Solid(ink));
  }
}

void ThumbnailFrame(Canvas& c, float x, float y, float h, bool lit, float bottomLimit) {
  // 164 wide; a clear window of 160 x 120 inside the border.
  Colour border = lit ? kGold : WithAlpha(kWhite, 0.8f);
  float hh = std::min(h, bottomLimit - y);
  c.StrokeRoundRect(x + 1, y + 1, 162, hh - 2, 4, 2.0f, Solid(border));
  if (lit) c.StrokeRoundRect(x + 3, y + 3, 158, hh - 6, 3, 1.0f, Solid(WithAlpha(kWhite, 0.7f)));
}

Canvas GalleryAtlas() {
  Canvas c(1024, 1024);
  Canvas back = DrawScreenBackdrop(11, draw::Rgb(0x1f4a5e), draw::Rgb(0x0d1526));
  // The heading keeps clear of the back button at (603, 32).
  DrawHeading(back, "ギャラリー", 40, 62);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col)
      back.FillRoundRect(38.0f + 168 * col, 132.0f + 144 * r, 172, 148, 6, Solid(WithAlpha(kNight, 0.45f)));
  c.Copy(back, 0, 0, 800, 600, 0, 0);
  // Back button: a 184 x 32 cell, drawn 184 x 36.
  DrawButton(c, 0, 603, 184, 32, "戻る", Look::Normal);
  DrawButton(c, 184, 603, 184, 32, "戻る", Look::Lit);
  ArrowButtons(c, 600, 0);
  ArrowButtons(c, 636, 2);
  ArrowButtons(c, 672, 3);
  ArrowButtons(c, 708, 1);
  // Thumbnail frame 164 x 140 (the picture at +2, +10), its lit copy at y 164,
  // the NEW badge 164 x 24 between them.
  ThumbnailFrame(c, 800, 0, 140, false, 140);
  ThumbnailFrame(c, 800, 164, 140, true, 304);
  {
    c.FillRoundRect(800 + 104, 141, 56, 20, 10, LinearGradient({0, 141}, kRose, {0, 161}, Mix(kRose, kGold, 0.4f)));
    FontFace& b = ThreadFonts().bold;
    b.SetPixelSize(13);
    b.DrawTextCentred(c, "NEW", 904, 141, 56, 20, kWhite);
  }
  // Close and voice: 184 x 36 cells whose button fills the left 108 pixels,
  // the part that stays clear of the next button at (747, 16) and of the
  // screen's right edge (the close button takes a press there only).
  DrawButton(c, 0, 636, 108, 36, "閉じる", Look::Normal);
  DrawButton(c, 184, 636, 108, 36, "閉じる", Look::Lit);
  DrawButton(c, 0, 672, 108, 36, "ボイス", Look::Normal);
  DrawButton(c, 184, 672, 108, 36, "ボイス", Look::Lit);
  DrawPressIcon(c, 368, 600);
  // Viewer label 240 x 28 (drawn at (0, 572) over the lower bar).
  c.FillRoundRect(2, 998, 236, 24, 8, Solid(WithAlpha(kNight, 0.75f)));
  {
    FontFace& s = ThreadFonts().sans;
    s.SetPixelSize(13);
    s.DrawTextCentred(c, "Escキーで表示の切り替え", 0, 996, 240, 28, WithAlpha(kWhite, 0.9f));
  }
  return c;
}

// --- save and load UI, 1024 x 1024 -------------------------------------------------
Canvas SaveLoadAtlas() {
  Canvas c(1024, 1024);
  Canvas back = DrawScreenBackdrop(14, draw::Rgb(0x2d3f3a), draw::Rgb(0x0e1418));
  DrawHeading(back, "セーブ／ロード", 40, 62);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col)
      back.FillRoundRect(38.0f + 168 * col, 132.0f + 144 * r, 172, 156, 6, Solid(WithAlpha(kNight, 0.45f)));
  c.Copy(back, 0, 0, 800, 600, 0, 0);
  DrawButton(c, 0, 600, 184, 36, "タイトルへ", Look::Normal);
  DrawButton(c, 184, 600, 184, 36, "タイトルへ", Look::Lit);
  DrawButton(c, 0, 636, 184, 36, "ゲームへ戻る", Look::Normal);
  DrawButton(c, 184, 636, 184, 36, "ゲームへ戻る", Look::Lit);
  const char* chapters[7] = {"第一章", "第二章", "第三章", "第四章", "第五章", "第六章", "第七章"};
  for (int k = 0; k < 7; ++k) {
    DrawButton(c, 80.0f * k, 672, 80, 36, chapters[k], Look::Normal, 15);
    DrawButton(c, 80.0f * k, 708, 80, 36, chapters[k], Look::Lit, 15);
  }
  // The slot menu's items and the confirm answers are drawn in rows 24
  // pixels apart from 36-pixel cells: each button fills the middle 24 rows of
  // its cell, so that neighbouring rows meet without covering each other.
  const char* items[3] = {"セーブする", "ロードする", "章の始めから"};
  for (int j = 0; j < 3; ++j) {
    DrawButton(c, 0, 749.0f + 36 * j, 240, 26, items[j], Look::Normal, 15);
    DrawButton(c, 240, 749.0f + 36 * j, 240, 26, items[j], Look::Lit, 15);
  }
  {
    FontFace& b = ThreadFonts().bold;
    b.SetPixelSize(15);
    const char* questions[3] = {"セーブしますか？", "ロードしますか？", "この章から始めますか？"};
    for (int q = 0; q < 3; ++q) DrawShadowTextCentred(c, b, questions[q], 196.0f * q, 852, 196, 36, kWhite);
  }
  DrawButton(c, 0, 893, 80, 26, "はい", Look::Normal, 15);
  DrawButton(c, 80, 893, 80, 26, "はい", Look::Lit, 15);
  DrawButton(c, 0, 929, 80, 26, "いいえ", Look::Normal, 15);
  DrawButton(c, 80, 929, 80, 26, "いいえ", Look::Lit, 15);
  DrawPanel(c, 196, 888, 262, 108, 12, 0.9f);
  ArrowButtons(c, 600, 3);
  ArrowButtons(c, 636, 1);
  DrawPressIcon(c, 368, 600);
  // Slot frame 164 x 150: the thumbnail at +2, +2 (160 x 120), the date strip
  // below it; rows 148 and 149 belong to the digit row, so the frame ends at 147.
  for (int lit = 0; lit < 2; ++lit) {
    float y = 164.0f * lit;
    Colour border = lit ? kGold : WithAlpha(kWhite, 0.8f);
    c.FillRect(800 + 2, y + 122, 160, 24, Solid(WithAlpha(kNight, 0.8f)));
    c.StrokeRoundRect(801, y + 1, 162, 146, 4, 2.0f, Solid(border));
    c.FillRect(802, y + 121, 160, 1, Solid(WithAlpha(border, 0.6f)));
  }
  c.ClearRect(800, 148, 224, 2);
  // Date digits 0..9, slash and colon: 8 x 16 cells, ink from row 150 on.
  FontFace& s = ThreadFonts().sans;
  s.SetPixelSize(13);
  const char* glyphs[12] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "/", ":"};
  for (int d = 0; d < 12; ++d) {
    Canvas cell(8, 16);
    s.DrawTextCentred(cell, glyphs[d], 0, 2, 8, 14, kWhite);
    c.Copy(cell, 0, 2, 8, 14, 800 + 8 * d, 150);
  }
  return c;
}

}  // namespace

void AddUiPictures(std::vector<Picture>& out) {
  out.push_back({"d1_00_window", Format::Png, MessageWindow});
  out.push_back({"d1_01_rightmenu", Format::Png, RightClickMenu});
  out.push_back({"d1_02_autobar", Format::Png, AutoModeBar});
  out.push_back({"d1_04_cursor", Format::Png, CursorSheet});
  out.push_back({"d1_05_waiticon", Format::Png, WaitIcon});
  out.push_back({"d1_08_titlemenu", Format::Png, TitleMenu});
  out.push_back({"d1_09_settings", Format::Png, SettingsAtlas});
  out.push_back({"d1_10_musicroom", Format::Png, MusicRoomAtlas});
  out.push_back({"d1_11_gallery", Format::Png, GalleryAtlas});
  out.push_back({"d1_14_saveload", Format::Png, SaveLoadAtlas});
}

}  // namespace lumo::paint
