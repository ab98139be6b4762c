// Group 4 fax decoding: hand-coded rows, bad data, and every fax image of the corpus
// against poppler's own decoder.
#include <gtest/gtest.h>

#include <poppler/PDFDoc.h>
#include <poppler/Dict.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>
#include <goo/GooString.h>

#include <random>
#include <string>
#include <vector>

#include "FaxG4Decoder.h"
#include "PdfError.h"
#include "TestSupport.h"

using pdfcore::FaxG4Decoder;

namespace {

// Bytes from a string of '0' and '1' (spaces ignored), zero-padded.
std::vector<unsigned char> bitBytes(const std::string &bits) {
  std::vector<unsigned char> out;
  int n = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<unsigned char>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// A packed row as '#' (black) and '.' (white).
std::string picture(const std::vector<unsigned char> &row, int columns, bool blackIs1) {
  std::string s;
  for (int x = 0; x < columns; ++x) {
    const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
    s += set == blackIs1 ? '#' : '.';
  }
  return s;
}

const char *kEndOfBlock = "000000000001 000000000001";

}  // namespace

TEST(FaxG4Decoder, CodeTablesArePrefixFree) { EXPECT_TRUE(FaxG4Decoder::codeTablesArePrefixFree()); }

TEST(FaxG4Decoder, DecodesHandCodedRows) {
  struct Case {
    const char *name;
    std::string bits;
    int columns;
    bool blackIs1;
    std::vector<std::string> rows;  // then the status after them
    FaxG4Decoder::Row last;
  } cases[] = {
      // horizontal (white 3, black 3) and V0 to the end; then V0, V0, V0 under it
      {"horizontal then vertical", std::string("001 1000 10 1") + "111" + kEndOfBlock, 8, false,
       {"...###..", "...###.."}, FaxG4Decoder::Row::End},
      {"black is 1", std::string("001 1000 10 1") + "111" + kEndOfBlock, 8, true, {"...###..", "...###.."},
       FaxG4Decoder::Row::End},
      // pass over the reference's black pair, then VL2 and V0
      {"pass mode", std::string("001 0111 11 1") + "0001 000010 1" + kEndOfBlock, 8, false,
       {"..##....", "......##"}, FaxG4Decoder::Row::End},
      // VR1, VL1, VL3, V0 under black 4-8; then VR2, VR3, V0, V0
      {"vertical offsets",
       std::string("001 1011 0011 1") + "011 010 0000010 1" + "000011 0000011 1 1" + kEndOfBlock, 16, false,
       {"....#####.......", ".....###.....###", ".......####..###"}, FaxG4Decoder::Row::End},
      // white 2000 (1984 + 16) and black 600 (576 + 24) through make-up codes
      {"long runs", std::string("001 000000010010 101010 0000001101101 00000010111") + kEndOfBlock, 2600, false,
       {std::string(2000, '.') + std::string(600, '#')}, FaxG4Decoder::Row::End},
      // white 14 and black 0, then V0: the black run of no pixels is no change to refer to,
      // so V0 on the next row reaches the end
      {"a run of no pixels", std::string("001 110100 0000110111 1") + "1" + kEndOfBlock, 17, false,
       {std::string(17, '.'), std::string(17, '.')}, FaxG4Decoder::Row::End},
      {"extension code", "0000001 111" + std::string(kEndOfBlock), 8, false, {}, FaxG4Decoder::Row::Error},
      {"data runs out", "001 1000 10 1", 8, false, {"...###.."}, FaxG4Decoder::Row::Error},
      {"run past the row's end", "001 00111 11" + std::string(kEndOfBlock), 8, false, {},
       FaxG4Decoder::Row::Error},
      {"vertical code left of the row", "0000010 1" + std::string(kEndOfBlock), 2, false, {},
       FaxG4Decoder::Row::Error},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> data = bitBytes(c.bits);
    FaxG4Decoder decoder(data.data(), data.size(), c.columns, c.blackIs1);
    std::vector<unsigned char> row(static_cast<size_t>(c.columns + 7) / 8);
    for (const std::string &want : c.rows) {
      ASSERT_EQ(decoder.nextRow(row.data()), FaxG4Decoder::Row::Decoded);
      EXPECT_EQ(picture(row, c.columns, c.blackIs1), want);
    }
    EXPECT_EQ(decoder.nextRow(row.data()), c.last);
    EXPECT_EQ(decoder.rowsDecoded(), static_cast<int>(c.rows.size()));
  }
}

// Every Group 4 image of the corpus files with fax images decodes to poppler's rows.
TEST(FaxG4Decoder, MatchesPopplerOnTheCorpusScans) {
  pdfcore::initPdfLibrary();
  int images = 0, rows = 0;
  for (const char *file : {"realworld/federal-register-2020-17221.pdf",
                           "sample-files/007-imagemagick-images/imagemagick-CCITTFaxDecode.pdf"}) {
    SCOPED_TRACE(file);
    PDFDoc doc(std::make_unique<GooString>(testsupport::corpusPath(file)));
    ASSERT_TRUE(doc.isOk());
    XRef *xref = doc.getXRef();
    for (int num = 1; num < xref->getNumObjects(); ++num) {
      XRefEntry *e = xref->getEntry(num, false);
      if (!e || e->type == xrefEntryFree) continue;
      Object obj = xref->fetch(num, e->type == xrefEntryCompressed ? 0 : e->gen);
      if (!obj.isStream() || obj.getStream()->getKind() != strCCITTFax) continue;
      auto *fax = static_cast<CCITTFaxStream *>(obj.getStream());
      Dict *dict = fax->getDict();
      const Object w = dict->lookup("Width"), h = dict->lookup("Height");
      ASSERT_TRUE(w.isInt() && h.isInt());
      ASSERT_LT(fax->getEncoding(), 0);
      const int width = w.getInt(), height = h.getInt(), rowBytes = (width + 7) / 8;
      std::vector<unsigned char> expected(static_cast<size_t>(rowBytes) * height);
      fax->reset();
      ASSERT_EQ(fax->doGetChars(static_cast<int>(expected.size()), expected.data()),
                static_cast<int>(expected.size()));
      Stream *encoded = fax->getNextStream();
      encoded->reset();
      std::vector<unsigned char> data;
      for (int c; (c = encoded->getChar()) != EOF;) data.push_back(static_cast<unsigned char>(c));
      FaxG4Decoder decoder(data.data(), data.size(), width, fax->getBlackIs1());
      std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(decoder.nextRow(row.data()), FaxG4Decoder::Row::Decoded) << "object " << num << " row " << y;
        const std::vector<unsigned char> want(expected.begin() + static_cast<ptrdiff_t>(y) * rowBytes,
                                              expected.begin() + static_cast<ptrdiff_t>(y + 1) * rowBytes);
        ASSERT_EQ(picture(row, width, false), picture(want, width, false)) << "object " << num << " row " << y;
        ++rows;
      }
      ++images;
    }
  }
  EXPECT_EQ(images, 13);
  EXPECT_GT(rows, 14000);
}

// Random data, biased to the bytes codes are made of: every row our decoder takes must be
// the row poppler gives. Where ours stops (a bad code, the data's end), poppler takes over.
TEST(FaxG4Decoder, MatchesPopplerOnRandomData) {
  pdfcore::initPdfLibrary();
  std::mt19937 rng(20261214);
  long compared = 0;
  for (int iter = 0; iter < 40000; ++iter) {
    const int size = 1 + static_cast<int>(rng() % 200), columns = 1 + static_cast<int>(rng() % 300);
    const bool blackIs1 = rng() & 1;
    std::vector<char> data(static_cast<size_t>(size));
    for (char &b : data) {
      const unsigned k = rng() % 4;
      b = static_cast<char>(k == 0 ? 0x00 : k == 1 ? 0xFF : rng() & 0xFF);
    }
    Dict *parms = new Dict(static_cast<XRef *>(nullptr));
    parms->add("K", Object(-1));
    parms->add("Columns", Object(columns));
    parms->add("BlackIs1", Object(blackIs1));
    Object dictObj(new Dict(static_cast<XRef *>(nullptr)));
    dictObj.dictAdd("Filter", Object(objName, "CCITTFaxDecode"));
    dictObj.dictAdd("DecodeParms", Object(parms));
    auto *mem = new MemStream(data.data(), 0, size, dictObj.copy());
    std::unique_ptr<Stream> fax(mem->addFilters(dictObj.getDict()));
    ASSERT_EQ(fax->getKind(), strCCITTFax);
    fax->reset();
    const int rowBytes = (columns + 7) / 8;
    FaxG4Decoder decoder(reinterpret_cast<const unsigned char *>(data.data()), data.size(), columns, blackIs1);
    std::vector<unsigned char> ours(static_cast<size_t>(rowBytes)), theirs(static_cast<size_t>(rowBytes));
    for (int y = 0; y < 100 && decoder.nextRow(ours.data()) == FaxG4Decoder::Row::Decoded; ++y) {
      ASSERT_EQ(fax->doGetChars(rowBytes, theirs.data()), rowBytes) << "case " << iter << " row " << y;
      ASSERT_EQ(picture(ours, columns, false), picture(theirs, columns, false)) << "case " << iter << " row " << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100000);
}
