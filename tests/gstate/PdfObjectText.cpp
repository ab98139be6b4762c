/*
 * Parses PDF syntax into one object: the text, with a newline after it, goes through an in-memory
 * stream to a parser without a cross-reference table.
 */
#include "PdfObjectText.h"

#include <Object.h>
#include <Parser.h>
#include <Stream.h>

namespace gstatetest {

Object parsePdfObject(const std::string &text) {
  const std::string buf = text + "\n";
  auto *str = new MemStream(buf.data(), 0, static_cast<Goffset>(buf.size()), Object(objNull));
  Parser parser(nullptr, str, false);
  return parser.getObj();
}

}  // namespace gstatetest
