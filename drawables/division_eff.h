// The division transition: black strips 19 pixels thick that fly in from the
// screen edges and divide the screen into panels, fly back out, or fade away
// in place. The effect's own quad is never drawn; its colour is the strips'.
// The owner updates the eight strips every frame and draws them with Draw.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"

class DivisionEff final : public Square2D {
 public:
  static constexpr int kStripCount = 8;
  static constexpr std::int32_t kPatternCount = 8;

  DivisionEff();
  ~DivisionEff();
  DivisionEff(const DivisionEff&) = delete;
  DivisionEff& operator=(const DivisionEff&) = delete;

  // Pattern 0 clears, 1..5 and 7 fly in over `frames` frames, 6 places its
  // eight strips at once. Patterns outside 0..7 are ignored.
  HRESULT StartIn(std::int32_t pattern, std::uint32_t frames);
  // The fly-out of layoutPattern (the stage's current layout): each strip
  // moves from where it is to its target. Patterns 0 and 6 have none;
  // patterns outside 0..7 are ignored.
  HRESULT StartOut(std::uint32_t frames, std::int32_t layoutPattern);
  HRESULT StartFade(std::uint32_t frames, float fromAlpha, float toAlpha);
  // Each strip in order 0..7, untextured.
  HRESULT Draw() override;

  void Reset(std::uint32_t frames);
  void StartInPattern1(std::uint32_t frames);
  void StartInPattern2(std::uint32_t frames);
  void StartInPattern3(std::uint32_t frames);
  void StartInPattern4(std::uint32_t frames);
  void StartInPattern5(std::uint32_t frames);
  void StartInPattern6(std::uint32_t frames);
  void StartInPattern7(std::uint32_t frames);
  void StartOutNone(std::uint32_t frames);
  void StartOutPattern1(std::uint32_t frames);
  void StartOutPattern2(std::uint32_t frames);
  void StartOutPattern3(std::uint32_t frames);
  void StartOutPattern4(std::uint32_t frames);
  void StartOutPattern5(std::uint32_t frames);
  void StartOutPattern7(std::uint32_t frames);

  Square2D* strips;

 private:
  struct Flight;
  void FlyIn(const Flight* flights, int count, std::uint32_t frames);
  void FlyOut(const float (*targets)[2], int count, std::uint32_t frames);
  void ShowStrip(Square2D& strip, float x, float y, float w, float h);
};
