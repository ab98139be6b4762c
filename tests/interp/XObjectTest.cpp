// Image XObjects and their parameters, inline images, forms and annotation appearances.
#include "InterpTestSupport.h"

using namespace interptest;

namespace {

// /Im names object 5, the first extra object that runImage supplies.
const std::string imgRes = "<< /XObject << /Im 5 0 R >> >>";

// The default 12 bytes of data exactly fill a 2 x 2 image with 3 components of 8 bits: 2 * 2 * 3 =
// 12.
std::string imageObj(const std::string &entries, const std::string &data = std::string(12, '\x80')) {
  return streamObj("/Type /XObject /Subtype /Image " + entries, data);
}

// The image is drawn inside q/Q with a scale of 10. Objects in more are numbered from 6 on.
std::unique_ptr<RecordingDev> runImage(const std::string &entries, std::string *err, std::vector<std::string> more = {}) {
  std::vector<std::string> objs = {imageObj(entries)};
  for (auto &o : more) objs.push_back(o);
  TestDoc doc(onePage("q 10 0 0 10 0 0 cm /Im Do Q", imgRes, objs));
  auto dev = std::make_unique<RecordingDev>();
  *err = runCapturing(doc, dev.get());
  return dev;
}

struct ImageCase {
  const char *entries;
  const char *call;  // expected drawing call, or empty for "Bad image parameters"
};

class ImageParams : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageParams, CallOrRefusal) {
  const ImageCase &c = GetParam();
  std::string err;
  // Object 6 is a soft mask, object 7 a stencil mask.
  auto devp = runImage(c.entries, &err,
                              {imageObj("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"),
                               imageObj("/Width 2 /Height 2 /ImageMask true /Decode [1 0]")});
  RecordingDev &dev = *devp;
  const std::string call = c.call;
  // Every drawing call the device offers for an image is counted, so a refused image must produce
  // none of them.
  int drawn = dev.count("drawImage") + dev.count("drawImageMask") + dev.count("drawMaskedImage") +
              dev.count("drawSoftMaskedImage");
  if (call.empty()) {
    EXPECT_NE(err.find("Bad image parameters"), std::string::npos) << c.entries;
    EXPECT_EQ(drawn, 0) << c.entries;
  } else {
    EXPECT_EQ(dev.count(call), 1) << c.entries << " " << err;
    EXPECT_EQ(drawn, 1) << c.entries;
  }
}

// The table checks several things. Abbreviated keys and names are accepted, and a colour-key Mask
// array draws as a plain image. Refused cases include a fractional or zero width, a huge height, 3
// bits per component, a missing bit depth, an image mask with 8 bits, a non-boolean ImageMask, an
// unknown colour space, a Decode or Mask array with the wrong count for three components, and an
// SMask that is itself a stencil mask.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageParams,
    testing::Values(
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", "drawImage"},
        ImageCase{"/W 2 /H 2 /CS /G /BPC 8", "drawImage"},
        ImageCase{"/Width 2 /Height 2 /ImageMask true", "drawImageMask"},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R", "drawSoftMaskedImage"},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 7 0 R", "drawMaskedImage"},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 1 0 1 0 1]", "drawImage"},
        ImageCase{"/Width 2.5 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", ""},
        ImageCase{"/Width 0 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", ""},
        ImageCase{"/Width 2 /Height 100000000 /ColorSpace /DeviceGray /BitsPerComponent 8", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 3", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceGray", ""},
        ImageCase{"/Width 2 /Height 2 /ImageMask true /BitsPerComponent 8", ""},
        ImageCase{"/Width 2 /Height 2 /ImageMask 1", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /Foo /BitsPerComponent 8", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 1]", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 1 0 1]", ""},
        ImageCase{"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 7 0 R", ""}));

TEST(Images, MaskDecodeAndReference) {
  std::string err;
  auto devp = runImage("/Width 3 /Height 2 /ImageMask true /Decode [1 0]", &err);
  RecordingDev &dev = *devp;
  const Call *c = dev.first("drawImageMask");
  ASSERT_NE(c, nullptr);
  // Width 3 and height 2 lead the call's values, followed by two further values.
  EXPECT_EQ(c->v, (std::vector<double>{3, 2, 1, 0}));
  auto dev2p = runImage("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", &err);
  RecordingDev &dev2 = *dev2p;
  ASSERT_NE(dev2.first("drawImage"), nullptr);
  EXPECT_EQ(dev2.first("drawImage")->v[5], 1);  // the XObject's reference is passed on
}

TEST(Images, TextDeviceSkipsImageXObjects) {
  TestDoc doc(onePage("/Im Do", imgRes, {imageObj("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8")}));
  RecordingDev dev;
  // With nonText off, Do on an image XObject draws nothing.
  dev.nonText = false;
  doc.run(&dev);
  EXPECT_EQ(dev.count("drawImage"), 0);
}

TEST(InlineImages, InterpretationResumesAfterTheData) {
  // After EI the next operators must still run, so each case ends with one fillAndRecord.
  struct Case {
    const char *content;
    int comps;
  } cases[] = {
      {"BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI 0 0 10 10 re f", 1},
      {"BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID 010203040506> EI 0 0 10 10 re f", 3},
      {"BI /W 8 /H 2 /IM true ID \xff\x45 EI 0 0 10 10 re f", 0},  // mask data holding "E"
  };
  for (const Case &c : cases) {
    TestDoc doc(onePage(c.content));
    RecordingDev dev;
    const std::string err = runCapturing(doc, &dev);
    EXPECT_EQ(err, "") << c.content;
    if (c.comps) {
      const Call *img = dev.first("drawImage");
      ASSERT_NE(img, nullptr) << c.content;
      EXPECT_EQ(img->v[2], c.comps);
      // v[2] is the component count, and v[4] is 1 for an inline image.
      EXPECT_EQ(img->v[4], 1);  // inline
    } else {
      EXPECT_EQ(dev.count("drawImageMask"), 1);
    }
    EXPECT_EQ(dev.count("fillAndRecord"), 1) << c.content;
  }
}

// A device that keeps only the text reads no image data: damaged pictures report nothing,
// and an inline image's data is passed over to its "EI" without being decoded.
TEST(Images, TextOnlyDeviceReadsNoImageData) {
  // The JPX stream holds bytes that are not a valid codestream, but a text-only device must not
  // report them.
  const std::string jpx = imageObj("/Width 40 /Height 30 /Filter /JPXDecode", "not a JPEG 2000 codestream");
  const struct Case {
    const char *content;
    std::vector<std::string> objects;
  } cases[] = {
      {"q 10 0 0 10 0 0 cm /Im Do Q", {jpx}},
      {"BI /W 8 /H 8 /CS /G /BPC 8 /F /Fl ID \x01\x02 not deflate data EI", {}},
      {"BI /W 8 /H 8 /CS /G /BPC 8 /F /DCT ID \xff\xd8 EIX damaged EI", {}},
      {"BI /W 2 /H 2 /BPC 8 /CS /G ID \x01EI\x03\x04 EI", {}},  // unfiltered: by its length
  };
  for (const Case &c : cases) {
    TestDoc doc(onePage(std::string(c.content) + " 0 0 10 10 re f", imgRes, c.objects));
    RecordingDev dev;
    dev.graphics = false;
    EXPECT_EQ(runCapturing(doc, &dev), "") << c.content;
    EXPECT_EQ(dev.count("drawImage"), 0) << c.content;
    EXPECT_EQ(dev.count("fillAndRecord"), 1) << c.content;  // interpretation went on after the image
  }
}

TEST(InlineImages, Errors) {
  TestDoc eof(onePage("BI /W 2 /H 2"));
  RecordingDev dev;
  // The dictionary runs out before ID, which is reported.
  EXPECT_NE(runCapturing(eof, &dev).find("End of file in inline image"), std::string::npos);
  TestDoc key(onePage("BI /W 2 /H 1 (x) 5 /BPC 8 /CS /G ID \x01\x02 EI"));
  RecordingDev dev2;
  // The non-name key is reported and skipped, and the image is still drawn.
  EXPECT_NE(runCapturing(key, &dev2).find("Inline image dictionary key must be a name object"), std::string::npos);
  EXPECT_EQ(dev2.count("drawImage"), 1);
}

// A form drawing a square; forms are objects 5...
std::string formObj(const std::string &entries, const std::string &content) {
  return streamObj("/Type /XObject /Subtype /Form " + entries, content);
}

// 25 chained forms each fill a square, but only 21 fills reach the device. No error is reported
// for the chain.
TEST(Forms, NestingLimitAndSelfReference) {
  // Form i (object 5 + i) fills a square and draws form i + 1.
  std::vector<std::string> objs;
  const int n = 25;
  for (int i = 0; i < n; ++i)
    objs.push_back(formObj("/BBox [0 0 100 100] /Resources << /XObject << /Fm " + std::to_string(6 + i) +
                               " 0 R >> >>",
                           "0 0 1 1 re f /Fm Do"));
  objs.push_back(formObj("/BBox [0 0 1 1]", ""));
  TestDoc doc(onePage("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", objs));
  RecordingDev dev;
  EXPECT_EQ(runCapturing(doc, &dev), "");
  EXPECT_EQ(dev.count("fillAndRecord"), 21);

  TestDoc self(onePage("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>",
                       {formObj("/BBox [0 0 100 100] /Resources << /XObject << /Fm 5 0 R >> >>", "0 0 1 1 re f /Fm Do /Fm Do")}));
  RecordingDev dev2;
  self.run(&dev2);
  EXPECT_EQ(dev2.count("fillAndRecord"), 1);
}

// 20 levels of doubling would be 2^20 runs, and the fill count must stay at or under
// maxNestedRuns.
TEST(Forms, FanOutIsBoundedPerPage) {
  // Form i draws form i + 1 twice: within the depth limit, but 2^20 nested runs.
  std::vector<std::string> objs;
  const int n = 20;
  for (int i = 0; i < n; ++i)
    objs.push_back(formObj("/BBox [0 0 100 100] /Resources << /XObject << /Fm " + std::to_string(6 + i) +
                               " 0 R >> >>",
                           "/Fm Do /Fm Do"));
  objs.push_back(formObj("/BBox [0 0 1 1]", "0 0 1 1 re f"));
  TestDoc doc(onePage("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", objs));
  RecordingDev dev;
  const std::string errors = runCapturing(doc, &dev);
  EXPECT_LE(dev.count("fillAndRecord"), pdfcore::GfxInterpreter::maxNestedRuns);
  EXPECT_NE(errors.find("Too many nested content streams"), std::string::npos);
  // Reported once, not once per refused run.
  EXPECT_EQ(errors.find("Too many nested content streams"), errors.rfind("Too many nested content streams"));
}

TEST(Forms, BoundingBoxAndFormType) {
  struct Case {
    const char *entries;
    const char *message;
    int fills;
  } cases[] = {
      {"/BBox [0 0 10 10] /Matrix [2 0 0 2 5 5]", "", 1},
      {"", "Bad form bounding box", 0},
      {"/BBox [0 0 10]", "Bad form bounding box", 0},
      {"/BBox [0 0 10 10] /FormType 2", "Unknown form type", 1},
  };
  for (const Case &c : cases) {
    TestDoc doc(onePage("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", {formObj(c.entries, "0 0 1 1 re f")}));
    RecordingDev dev;
    const std::string err = runCapturing(doc, &dev);
    if (*c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << c.entries;
    else
      EXPECT_EQ(err, "");
    EXPECT_EQ(dev.count("fillAndRecord"), c.fills) << c.entries;
  }
  // The form matrix is concatenated and the box clipped in form space.
  TestDoc doc(onePage("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>",
                      {formObj("/BBox [0 0 10 10] /Matrix [2 0 0 2 5 5]", "")}));
  RecordingDev dev;
  doc.run(&dev);
  ASSERT_NE(dev.first("updateCTM"), nullptr);
  EXPECT_EQ(dev.first("updateCTM")->v, (std::vector<double>{2, 0, 0, 2, 5, 5}));
  // The BBox [0 0 10 10] through scale 2 and offset 5 covers 5 to 25. In flipped device space y
  // becomes 792 - 25 = 767 to 792 - 5 = 787.
  EXPECT_EQ(dev.all("clip").back()->v, (std::vector<double>{5, 792 - 25, 25, 792 - 5}));
}

TEST(Forms, UnbalancedSavesStayInsideTheForm) {
  // The form pops more than it pushed, and leaves its own pushes open.
  for (const char *form : {"Q Q Q 9 w", "q q 9 w"}) {
    TestDoc doc(onePage("2 w /Fm Do 0 0 m 10 0 l S", "<< /XObject << /Fm 5 0 R >> >>",
                        {formObj("/BBox [0 0 10 10]", form)}));
    SettingsScope scope;
    RecordingDev dev;
    dev.captureGraphics = 1;
    doc.run(&dev);
    ASSERT_EQ(scope.settings.capturedPaths.size(), 1u) << form;
    // The stroke after Do must still use the page's width 2, so the form's width never leaks out.
    EXPECT_EQ(scope.settings.capturedPaths[0].lineWidth, 2) << form;
    EXPECT_EQ(dev.count("saveState"), dev.count("restoreState")) << form;
  }
}

TEST(Forms, XObjectTypeErrors) {
  struct Case {
    const char *obj, *message;
  } cases[] = {{"<< /A 1 >>", "XObject 'X' is wrong type"},
               {"<< /Subtype /Foo /Length 0 >>\nstream\n\nendstream", "Unknown XObject subtype 'Foo'"},
               {"<< /Length 0 >>\nstream\n\nendstream", "XObject subtype is missing or wrong type"}};
  for (const Case &c : cases) {
    TestDoc doc(onePage("/X Do", "<< /XObject << /X 5 0 R >> >>", {c.obj}));
    RecordingDev dev;
    EXPECT_NE(runCapturing(doc, &dev).find(c.message), std::string::npos) << c.obj;
  }
}

TEST(Annotations, AppearanceIsFittedToTheRectangle) {
  struct Case {
    const char *bbox;
    std::vector<double> ctm;
  } cases[] = {
      {"[0 0 10 5]", {10, 0, 0, 10, 100, 100}},
      {"[0 0 0 5]", {1, 0, 0, 10, 100, 100}},  // zero width: horizontal scale 1
  };
  for (const Case &c : cases) {
    SettingsScope scope;
    TestDoc doc(onePage("", "<< >>",
                        {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] /AP << /N 6 0 R >> >>",
                         streamObj(std::string("/BBox ") + c.bbox, "0 0 1 1 re f")},
                        "/Annots [5 0 R]"));
    RecordingDev dev;
    dev.captureGraphics = 1;
    doc.run(&dev);
    const Call *ctm = dev.first("updateCTM");
    ASSERT_NE(ctm, nullptr) << c.bbox;
    EXPECT_EQ(ctm->v, c.ctm) << c.bbox;
    EXPECT_EQ(scope.settings.capturedPaths.size(), 1u);
  }
}

TEST(Annotations, BadBoundingBoxDrawsNothing) {
  // The appearance stream has no BBox, so it is reported and nothing is filled.
  TestDoc doc(onePage("", "<< >>",
                      {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] /AP << /N 6 0 R >> >>",
                       streamObj("", "0 0 1 1 re f")},
                      "/Annots [5 0 R]"));
  RecordingDev dev;
  EXPECT_NE(runCapturing(doc, &dev).find("Bad form bounding box"), std::string::npos);
  EXPECT_EQ(dev.count("fillAndRecord"), 0);
}

}  // namespace
