#pragma once
// The outcome of a comparison operator, shared by the evaluator (exp_node.cpp) and the filters
// compiled to record-byte tests (raw_filter.cpp), so that both decide alike.

#include "engine/expr/exp_node.h"

namespace orvane {

// The outcome of comparison op (= # > < >= <= ==) whose three-way result is c; false for the
// other operators.
bool CompareResult(TxbExpOpCode op, int c);

}  // namespace orvane
