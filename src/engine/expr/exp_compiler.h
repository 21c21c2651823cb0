#pragma once
// The two passes that turn expression text into a tree (used by TxbExpHandler).
//
// Pass 1, the tokenizer, alternates between expecting an operand and expecting an operator.
//   operand mode, scanners tried in this order:
//     prefix not     "!", or the word NOT with or without its dots (not NOTE or NOT_X): a not
//                    operator, and another operand must follow
//     group          "(" up to the ")" that balances it, counting parentheses only
//     logical        "." up to the next ".": .T. or .F.
//     identifier     A-Z a-z _ or a byte from 192 up, then digits too. Followed by "(": a call
//                    up to its closing ")" (quote-aware scan). Otherwise a variable of the
//                    scope; when none, ".NEXT" parts are added for a qualified name A.B
//     literal        "..." '...' [...] text, {...} date; no escapes
//     number         a sign or digit, then digits and points (or the locale separator)
//   operator mode: a symbol form ("**" "^" "*" "/" "+" "-" "=" "#" "<>" "!=" ">" "<" ">=" "=>"
//     "<=" "=<" "$" "==", taken as the longest run of * < = > after the first character, with
//     text after it), or a word AND OR EQ NE GT LT GE LE written bare or between two dots.
// The quote-aware scan of calls and argument lists skips quoted runs ("..", '..', [..], {..})
// and stops at a ")" (or, splitting arguments, a ",") outside parentheses.
//
// Pass 2, the builder, makes one node per token (groups and arguments are compiled by a new
// run of both passes), then binds operators level by level, lowest level first, leftmost first
// within a level; the prefix not binds the item after it, from the right so that .NOT. .NOT. a
// works. Exactly one item must remain.
//
// Errors (ExbTableExpression): "Syntax Error in expression \"<text>\"", "Missing closing
// parentheses", "Missing closing period", "Expecting \".T.\" or \".F.\"", "Missing closing
// \"<c>\" on literal", "There <NAME> is not Function Name", "Expression cannot be evaluated",
// a date literal that is no date, and kMsgTooDeep past the nesting and height bounds.

#include <memory>
#include <string_view>

#include "engine/expr/exp_node.h"

namespace orvane {

class TxbExpHandler;

// The tree of text for handler; nullptr when text is blank. nesting counts the groups and calls
// around text (0 at the top).
std::unique_ptr<TxbExpBaseObject> CompileExpression(TxbExpHandler& handler, std::string_view text,
                                                    int nesting);

}  // namespace orvane
