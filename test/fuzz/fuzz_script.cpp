// Game-flow scripts: read, every list read back, every opcode list walked.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Script.h"

// Each input is written as a TOMBPC.DAT file and loaded by Script. Every string and opcode list it
// yields is then used, and a failed load ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty path means the file could not be written, and that input is skipped.
    std::string path = fuzzWrite("TOMBPC.DAT", data, size);
    if (path.empty())
        return 0;

    Script script;
    if (script.load(path) != 0)
        return 0;

    // The string sizes are summed into total so each getter's result is used, not just called.
    size_t total = script.getDescription().size() + script.getLanguage().size();
    for (unsigned int i = 0; i < script.levelCount(); i++) {
        total += script.getLevelName(i).size() + script.getLevelFilename(i).size();
        // Each level is asked for four puzzle strings, four key strings and two pickup strings,
        // whatever counts the script holds.
        for (unsigned int j = 0; j < 4; j++)
            total += script.getPuzzleString(j, i).size() + script.getKeyString(j, i).size();
        for (unsigned int j = 0; j < 2; j++)
            total += script.getPickupString(j, i).size();
    }
    for (unsigned int i = 0; i < script.pictureCount(); i++)
        total += script.getPictureFilename(i).size();
    for (unsigned int i = 0; i < script.cutsceneCount(); i++)
        total += script.getCutsceneFilename(i).size();
    for (unsigned int i = 0; i < script.titleCount(); i++)
        total += script.getTitleFilename(i).size();
    for (unsigned int i = 0; i < script.videoCount(); i++)
        total += script.getVideoFilename(i).size();
    for (unsigned int i = 0; i < script.gameStringCount(); i++)
        total += script.getGameString(i).size();
    for (unsigned int i = 0; i < script.pcStringCount(); i++)
        total += script.getPCString(i).size();

    // One handler for each opcode below OP_UNKNOWN.
    for (int op = 0; op < Script::OP_UNKNOWN; op++) {
        script.registerScriptHandler(static_cast<Script::ScriptOpCode>(op),
                                     [&total](bool hasOperand, unsigned short operand) {
                                         // Adds the operand, or 1 when there is none.
                                         total += hasOperand ? operand : 1;
                                         return 0;
                                     });
    }
    // The front-end list is the one after the levels.
    for (unsigned int i = 0; i <= script.levelCount(); i++)
        script.runScript(i);

    // Storing into a volatile keeps the sums from being dropped as unused.
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
