// Builds poppler objects from PDF syntax, for table-driven fixtures.
#pragma once

#include <string>

#include <Object.h>

namespace gstatetest {

// Parses one direct object ("[/Foo /Multiply]", "<< /N 1 >>", "5"); no
// cross-reference table, so no references.
Object parsePdfObject(const std::string &text);

}  // namespace gstatetest
