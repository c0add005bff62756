/*
 * Hands the lookup to the enclosing namespace's function; without the qualification it would call
 * itself.
 */
#include "tamor_messages/error_meaning.h"

#include "run/diagnostic_line.h"

namespace tamor::tamor_messages {

std::string_view ErrorMeaning(int number) { return tamor::ErrorMeaning(number); }

}  // namespace tamor::tamor_messages
