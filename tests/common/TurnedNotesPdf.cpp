/*
 * Builds a letter page of twenty lines of prose with, optionally, three notes set turned, and
 * reports the boxes those notes should occupy. turnedNotes derives each box from the note's start
 * point in kNotes, its width measured by FontMetrics, and Helvetica's ascent and descent
 * fractions. It flips y from PDF's bottom-up space into top-left coordinates by subtracting from
 * the page height of 792. turnedNotesPdf draws the same notes from kNotes at the same size, so the
 * boxes and the drawing agree only while both read kNotes and kNoteSize matches the 9 in the drawn
 * Tf.
 */
#include <string>
#include <vector>

#include "FontMetrics.h"
#include "TestSupport.h"

namespace testsupport {

namespace {

const char *const kProse[] = {"the", "quick", "brown", "fox",   "jumps",   "over",  "a",      "lazy",
                              "dog", "while", "seven", "wizards", "quietly", "judge", "boxing", "matches"};
const size_t kProseWords = sizeof kProse / sizeof kProse[0];

// Helvetica's ascent and descent, of its size.
const double kAscent = 0.718, kDescent = 0.207;
// Must equal the font size written into the notes' "/F1 9 Tf" in turnedNotesPdf, or the computed
// boxes will not match the drawn notes.
const double kNoteSize = 9;

// Widens the text byte by byte into a wstring, so only ASCII text is measured correctly. The width
// is in points at the given size.
double helveticaWidth(const std::string &text, double size) {
  double w = 0;
  FontMetrics::measure("Arial", false, false, size, std::wstring(text.begin(), text.end()), w);
  return w;
}

struct NoteSet {
  const char *text;
  int turn;
  double x, y;  // where it starts, PDF points
};

// Up the left margin, down the right margin, upside down under the prose.
const NoteSet kNotes[] = {
    {"Draft copy for review only not for release", 270, 50, 300},
    {"Printed copies are not controlled", 90, 562, 600},
    {"Page footer printed upside down", 180, 400, 60},
};

}  // namespace

std::vector<TurnedNote> turnedNotes() {
  std::vector<TurnedNote> notes;
  for (const NoteSet &n : kNotes) {
    // Example for the 270 note at (50, 300): up is 0.718 × 9 = 6.462 and down is 0.207 × 9 =
    // 1.863. Its y from the top is 792 − 300 = 492, so the box runs from x 43.538 to 51.863 and
    // from y 492 − length up to 492, because reading up the page means y decreases in top-left
    // space.
    const double length = helveticaWidth(n.text, kNoteSize), up = kAscent * kNoteSize, down = kDescent * kNoteSize;
    const double y = 792 - n.y;
    // A turn other than 270, 90 or 180 keeps an all-zero box. kNotes holds none.
    TurnedNote note{n.text, n.turn, 0, 0, 0, 0};
    if (n.turn == 270) note = {n.text, n.turn, n.x - up, y - length, n.x + down, y};
    if (n.turn == 90) note = {n.text, n.turn, n.x - down, y, n.x + up, y + length};
    if (n.turn == 180) note = {n.text, n.turn, n.x - length, y - down, n.x, y + up};
    notes.push_back(note);
  }
  return notes;
}

std::string turnedNotesPdf(bool withNotes) {
  TestPage page;
  size_t next = 0;
  for (int line = 0; line < 20; ++line) {
    std::string text;
    for (int k = 0; k < 7; ++k) text += std::string(k ? " " : "") + kProse[next++ % kProseWords];
    page.content += "BT /F1 11 Tf 1 0 0 1 90 " + std::to_string(740 - 16 * line) + " Tm (" + text + ") Tj ET\n";
  }
  if (withNotes) {
    for (const NoteSet &n : kNotes) {
      // The first four numbers of each text matrix turn the text: "0 1 -1 0" reads up (270), "0 -1
      // 1 0" reads down (90), and "-1 0 0 -1" is upside down (180). The last two numbers place the
      // start point given in kNotes.
      const char *matrix = n.turn == 270 ? "0 1 -1 0" : n.turn == 90 ? "0 -1 1 0" : "-1 0 0 -1";
      page.content += "BT /F1 9 Tf " + std::string(matrix) + " " + std::to_string(n.x) + " " + std::to_string(n.y) +
                      " Tm (" + n.text + ") Tj ET\n";
    }
  }
  return buildPdf({page});
}

}  // namespace testsupport
