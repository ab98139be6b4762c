// Small PDF fixtures for the colour, shading and pattern tests: objects are
// written into a hand-built PDF, which poppler opens from memory, so that
// references, streams and functions behave as in a real file.
#pragma once

#include "GfxColorSpace.h"
#include "PdfError.h"
#include "TestSupport.h"

#include <poppler/Object.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace colourtest {

// The first extra object of a one-page file built by testsupport::buildPdf.
inline int objNum(int i) { return testsupport::firstExtraObject(1) + i; }
inline std::string ref(int i) { return std::to_string(objNum(i)) + " 0 R"; }

// A stream object body with the right /Length.
inline std::string streamObj(const std::string &entries, const std::string &data)
{
    return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data + "\nendstream";
}

class PdfObjects
{
public:
    explicit PdfObjects(const std::vector<std::string> &bodies)
    {
        pdfcore::initPdfLibrary();
        pdfcore::setErrQuiet(false);
        data_ = testsupport::buildPdf({testsupport::TestPage{}}, bodies);
        doc_ = std::make_unique<PDFDoc>(new MemStream(data_.data(), 0, (Goffset)data_.size(), Object(objNull)));
    }
    bool ok() const { return doc_->isOk(); }
    // Extra object i (0-based), references inside left for the parsers to resolve.
    Object get(int i) const { return doc_->getXRef()->fetch(objNum(i), 0); }

private:
    std::string data_;
    std::unique_ptr<PDFDoc> doc_;
};

// Everything reported on standard error while f runs.
template <class F>
std::string captureErrors(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

inline pdfcore::GfxColor makeColor(std::initializer_list<double> comps)
{
    pdfcore::GfxColor c;
    int i = 0;
    for (double v : comps) {
        c.c[i++] = pdfcore::dblToCol(v);
    }
    return c;
}

}  // namespace colourtest
