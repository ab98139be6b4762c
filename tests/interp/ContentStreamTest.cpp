// Page contents read through their filters: Flate streams whole or damaged, chains of
// filters, predictors, and arrays of streams mixing them.
#include "InterpTestSupport.h"

#include <zlib.h>

using namespace interptest;

namespace {

const std::string helv = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
const std::string hello = "BT /F1 12 Tf 100 700 Td (Hello) Tj ET";

std::string deflated(const std::string &s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef *>(&out[0]), &n, reinterpret_cast<const Bytef *>(s.data()), s.size(), 9);
  out.resize(n);
  return out;
}

std::string hex(const std::string &s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

// Two rows of the same length, the second coded as its difference from the first (PNG "Up").
std::string upPredicted(const std::string &row1, const std::string &row2) {
  std::string out = std::string(1, '\0') + row1 + std::string(1, '\2');
  for (size_t i = 0; i < row2.size(); ++i) out += static_cast<char>(row2[i] - row1[i]);
  return out;
}

// A one-page PDF whose contents are the stream objects given: one is the contents, more
// make an array.
std::string pageWithContents(const std::vector<std::string> &streams) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  std::string refs;
  for (size_t i = 0; i < streams.size(); ++i) refs += std::to_string(4 + i) + " 0 R ";
  const std::string contents = streams.size() == 1 ? "4 0 R" : "[" + refs + "]";
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + helv + " /Contents " +
                    contents + " >>");
  objects.insert(objects.end(), streams.begin(), streams.end());
  return testsupport::pdfFromObjects(objects);
}

std::string shownText(const std::string &pdf, bool graphics) {
  TestDoc doc(pdf);
  RecordingDev dev;
  dev.graphics = graphics;
  runCapturing(doc, &dev);
  std::string text;
  for (const Call *c : dev.all("drawChar")) text += c->text;
  return text;
}

TEST(ContentStreams, EveryCodingGivesTheText) {
  const std::string d = deflated(hello);
  std::string badChecksum = d;
  badChecksum.back() ^= 0x5a;  // the stream's own decoder does not check it
  const std::string noChecksum = d.substr(0, d.size() - 4);
  const std::string space = deflated(" 0 Tc "), noChecksumSpace = space.substr(0, space.size() - 4);
  const std::string row1 = "BT /F1 12 Tf 100 700 Td (He) Tj ", row2 = "(llo) Tj ET                     ";
  struct Case {
    const char *name;
    std::vector<std::string> streams;
  } cases[] = {
      {"plain", {streamObj("", hello)}},
      {"Flate", {streamObj("/Filter /FlateDecode", d)}},
      {"Flate, short name", {streamObj("/Filter /Fl", d)}},
      {"Flate, damaged checksum", {streamObj("/Filter /FlateDecode", badChecksum)}},
      {"Flate, checksum missing", {streamObj("/Filter /FlateDecode", noChecksum)}},
      {"hex, then Flate", {streamObj("/Filter [/ASCIIHexDecode /FlateDecode]", hex(d))}},
      {"Flate with a predictor",
       {streamObj("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 32 >>",
                  deflated(upPredicted(row1, row2)))}},
      {"array of Flate streams splitting a string",
       {streamObj("/Filter /FlateDecode", deflated("BT /F1 12 Tf 100 700 Td (Hel")),
        streamObj("/Filter /FlateDecode", deflated("lo) Tj ET"))}},
      {"array mixing codings",
       {streamObj("/Filter /FlateDecode", deflated("BT /F1 12 Tf 100 700 Td (He) Tj")),
        streamObj("/Filter /FlateDecode", noChecksumSpace), streamObj("", "(llo) Tj ET")}},
  };
  ASSERT_EQ(row1.size(), row2.size());
  for (const Case &c : cases) {
    for (bool graphics : {true, false}) {
      EXPECT_EQ(shownText(pageWithContents(c.streams), graphics), "Hello") << c.name << ", graphics " << graphics;
    }
  }
}

TEST(ContentStreams, InlineImageInFlateContentsIsPassedOver) {
  // The image data holds "EI" and bytes a lexer would choke on; the text after it counts.
  const std::string content = "q 4 0 0 1 0 0 cm BI /W 4 /H 1 /BPC 8 /CS /G ID \x01" "EI\xff EI Q " + hello;
  for (bool graphics : {true, false}) {
    EXPECT_EQ(shownText(pageWithContents({streamObj("/Filter /FlateDecode", deflated(content))}), graphics), "Hello")
        << "graphics " << graphics;
  }
}

// One Flate stream named three times by the contents and a Flate form drawn twice by
// each: every reference runs in full, whether the page's budget holds the inflated
// streams, only some of them, or none (read through the decoder).
TEST(ContentStreams, StreamsNamedSeveralTimesRunEachTime) {
  const std::string form = "BT /F1 12 Tf 100 600 Td (o) Tj ET";
  const std::string page = "BT /F1 12 Tf 100 700 Td (H) Tj ET /Fm Do /Fm Do";
  const std::string pdf = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
      "/Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Fm 5 0 R >> >> /Contents [4 0 R 4 0 R 4 0 R] >>",
      streamObj("/Filter /FlateDecode", deflated(page)),
      streamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode", deflated(form)),
  });
  const size_t saved = pdfcore::GfxInterpreter::inflateBudget;
  for (size_t budget : {saved, page.size() + form.size(), page.size(), size_t{8}, size_t{0}}) {
    pdfcore::GfxInterpreter::inflateBudget = budget;
    for (bool graphics : {true, false})
      EXPECT_EQ(shownText(pdf, graphics), "HooHooHoo") << "budget " << budget << ", graphics " << graphics;
  }
  pdfcore::GfxInterpreter::inflateBudget = saved;
}

}  // namespace
