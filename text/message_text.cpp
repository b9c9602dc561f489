/*
 * Collects the lines of one message as pointers into the script buffer and drives the TextPage
 * that shows them. Pieces go in through AddPiece before the first Update, which lays them all out
 * and sets laidOut. A piece added later is not laid out until ResetPieces or Clear has reset that
 * flag.
 */
#include "text/message_text.h"

#include "core/save_data.h"
#include "text/text_page.h"

MessageText::MessageText() : count(0), pieces{}, pieceEnds{}, page(new TextPage), laidOut(0) {}

MessageText::~MessageText() { delete page; }

void MessageText::AddPiece(const std::uint8_t* start, const std::uint8_t* end) {
  if (count >= kMaxPieces) return;
  pieces[count] = start;
  pieceEnds[count] = end;
  ++count;
}

std::int32_t MessageText::Update() {
  if (laidOut == 0) {
    for (std::uint32_t i = 0; i < count; ++i) page->LayOutLine(pieces[i], pieceEnds[i]);
    laidOut = 1;
    if (textOptionA == 0) page->DropLastWait();
  }
  if (laidOut == 1) {
    page->Reveal();
    // Tested after Reveal, so a wait that begins there is counted in the same frame. With
    // waitLength 3, two frames store 1 and 2 and the third ends the wait.
    if (page->waitState == TextPage::kCueWait) {
      const std::int32_t c = page->cueWaitCounter + 1;
      if (c < page->waitLength) {
        page->cueWaitCounter = c;
      } else {
        page->cueWaitCounter = 0;
        page->waitState = TextPage::kNoWait;
        page->waitType[page->waitLine - 1] = TextPage::kNoWait;
      }
    }
    page->Roll();
    page->Update();
  }
  return 0;
}

void MessageText::Clear() {
  page->Clear();
  ResetPieces();
  page->textEnded = 0;
}

void MessageText::ResetPieces() {
  for (std::uint32_t i = 0; i < kMaxPieces; ++i) {
    pieces[i] = nullptr;
    pieceEnds[i] = nullptr;
  }
  count = 0;
  laidOut = 0;
}

void MessageText::ClearTimedWaits() {
  for (std::int32_t& type : page->waitType) {
    if (type == TextPage::kTimedWait) type = TextPage::kNoWait;
  }
  // waitState stays as it is; with both counts at 0 the page ends the wait itself.
  if (page->waitState == TextPage::kTimedWait) {
    page->waitCounter = 0;
    page->waitLength = 0;
  }
}
