// Turns the sign-in server's child-list answer into ChildRecords: the array "data" of the
// object "returnData", one record per child object, in the answer's order.
#pragma once

#include <string>
#include <vector>

#include "shell/child_record.h"

// Members missing from a child take the readers' absent values ("", -1, 0.0), not the
// record defaults; an answer that does not parse, or lacks "returnData" or "data", gives an
// empty list. Array elements that are not objects are skipped.
std::vector<ChildRecord> parseChildList(const std::string& answerBody);
