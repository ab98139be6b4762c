/*
 * Assembles PDF bytes from object bodies. pdfFromObjects numbers the bodies from 1 and records
 * each one's byte offset as it appends it. It then writes a fixed-width cross-reference table and
 * a trailer whose root is object 1. streamObject gives a stream its exact /Length, and fanOutForms
 * chains form XObjects, each naming the next one as /F.
 */
#include "PdfBuilder.h"

#include <cstdio>

namespace testsupport {

std::string pdfFromObjects(const std::vector<std::string> &objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the "n 0 obj" header is written, because the xref entry must
    // point at that header.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Each entry is exactly 20 bytes: a ten-digit offset, generation 00000, "n", a space and a
    // newline.
    snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string streamObject(const std::string &entries, const std::string &data) {
  std::string head = "<< ";
  if (!entries.empty()) head += entries + " ";
  return head + "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string formResources(int firstObject) {
  return "<< /XObject << /F " + std::to_string(firstObject) + " 0 R >> >>";
}

std::vector<std::string> fanOutForms(int firstObject, int levels, int fanOut) {
  std::vector<std::string> forms;
  for (int level = levels; level >= 1; --level) {
    std::string content;
    for (int i = 0; i < fanOut; ++i)
      content += level > 1 ? "/F Do\n" : std::string(i % 2 ? "0.2 g" : "0.8 g") + " 0 0 612 792 re f\n";
    const std::string resources =
        level > 1 ? formResources(firstObject + static_cast<int>(forms.size()) + 1) : std::string("<< >>");
    forms.push_back(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources, content));
  }
  return forms;
}

}  // namespace testsupport
