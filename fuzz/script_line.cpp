// Script lines: the tokenizer and every typed reading of the arguments.
#include "app/ScriptLine.h"
#include "app/ScriptTokens.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    ScriptLine line(tokeniseScriptLine(fuzz::bytes(data, size)), "fuzz.qs", 1, "/base");
    (void)line.command();
    // Arguments are numbered from 1 to argCount(). Each typed reading has its own try, so one
    // throwing does not skip the others for that argument.
    for (int n = 1; n <= line.argCount(); ++n) {
        // text and path share one try: a throw from text skips path for that argument.
        try {
            (void)line.text(n);
            (void)line.path(n);
        } catch (const std::exception&) {
        }
        try {
            (void)line.real(n);
        } catch (const std::exception&) {
        }
        try {
            (void)line.integer(n);
        } catch (const std::exception&) {
        }
        try {
            (void)line.boolean(n);
        } catch (const std::exception&) {
        }
        try {
            (void)line.date(n);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
