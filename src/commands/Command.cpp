#include "commands/Command.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iomanip>
#include <new>
#include <set>
#include <sstream>
#include <vector>

#include "Log.h"
#include "RunTime.h"
#include "commands/CommandBind.h"
#include "commands/CommandEngine.h"
#include "commands/CommandSet.h"
#include "utils/ReadableFile.h"
#include "utils/boundedLine.h"
#include "utils/filesystem.h"
#include "utils/inputLimits.h"
#include "utils/strings.h"
#include "utils/memoryReserve.h"

std::vector<std::shared_ptr<Command>> Command::commands;

Command::~Command() {}

void Command::printHelp() {
    Log::get(LOG_USER) << "No help available!" << '\n';
}

void Command::fillCommandList() {
    commands.clear();
    commands.push_back(std::shared_ptr<Command>(new CommandBind()));
    commands.push_back(std::shared_ptr<Command>(new CommandLoad()));
    commands.push_back(std::shared_ptr<Command>(new CommandSet()));
    commands.push_back(std::shared_ptr<Command>(new CommandGet()));
    commands.push_back(std::shared_ptr<Command>(new CommandScreenshot()));
    commands.push_back(std::shared_ptr<Command>(new CommandQuit()));
}

// A line that finds no memory fails alone; the handler allocates nothing. Its
// comment costs nothing and is never copied.
int Command::command(const std::string& c) {
    size_t commandBytes = commandPartLength(c);
    if (commandBytes > inputLimits::configLineBytes) {
        Log::get(LOG_ERROR) << "Command line of " << commandBytes << " bytes is longer than the "
                            << inputLimits::configLineBytes << " bytes a line may have!" << '\n';
        return lineTooLong;
    }
    OwnCatchScope ownCatch;
    try {
        return run(c.substr(0, commandBytes));
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory running a command line!"});
        return lineOutOfMemory;
    }
}

namespace {

// The command word of a line; `line` is left at the command's arguments as
// `execute` takes them.
std::string readCommandWord(std::istream& line) {
    std::string word;
    line >> word;
    line >> std::boolalpha >> std::ws;
    return word;
}

} // namespace

int Command::run(const std::string& c) {
    std::istringstream command(c);
    std::string cmd = readCommandWord(command);

    if (cmd.empty())
        return 0;

    if (cmd == "help") {
        std::string arg;
        command >> arg;
        if (arg.empty()) {
            Log::get(LOG_USER) << "Available commands:" << '\n';
            Log::get(LOG_USER) << std::right << std::setw(11) << "help"
                               << " - print command help" << '\n';
            for (auto& x : commands) {
                if (x)
                    Log::get(LOG_USER)
                        << std::right << std::setw(11) << x->name() << " - " << x->brief() << '\n';
            }
            Log::get(LOG_USER) << "Use help COMMAND to get additional info" << '\n';
            Log::get(LOG_USER) << "Pass BOOLs as true or false" << '\n';
            return 0;
        }

        for (auto& x : commands) {
            if (x && (x->name() == arg)) {
                x->printHelp();
                return 0;
            }
        }
        Log::get(LOG_USER) << "Unknown command: \"" << arg << "\"" << '\n';
        return -1;
    }

    for (auto& x : commands) {
        if (x && (x->name() == cmd))
            return x->execute(command);
    }

    Log::get(LOG_USER) << "Unknown command: \"" << cmd << "\"" << '\n';
    return -1;
}

int Command::executeFile(const std::string& file) {
    OwnCatchScope ownCatch;
    try {
        return runFile(file);
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR,
                         {"Out of memory reading configuration file \"", file.c_str(), "\"!"});
        return fileOutOfMemory;
    }
}

namespace {

// A count of one kind of line a configuration file runs, with its figure:
// the lines past it are passed over and counted in one closing line. Where
// the lines of the kind were counted before (`total`), the last `figure` of
// them run and the earlier ones are passed over: each replaces all that the
// one before it set, so the file ends as if all had run.
class LineFigure {
public:
    LineFigure(const char* what, unsigned long figure, unsigned long total = 0)
        : what(what), figure(figure), passOver(total > figure ? total - figure : 0) {}

    // Counts one line; false when it is passed over.
    bool admits() {
        lines++;
        return (lines > passOver) && (lines - passOver <= figure);
    }

    void report(const std::string& file) const {
        unsigned long ran = std::min((lines > passOver) ? lines - passOver : 0, figure);
        unsigned long passed = lines - ran;
        if (passed == 0)
            return;
        Log::get(LOG_ERROR) << "Configuration file \"" << file << "\": " << passed
                            << (passOver > 0 ? " earlier " : " more ") << what
                            << (passed == 1 ? " line" : " lines") << " not run, past the " << figure
                            << " it may run!" << '\n';
    }

private:
    const char* what;
    unsigned long figure;
    unsigned long passOver; // the earlier lines of the kind, passed over
    unsigned long lines = 0;
};

// Lines that are costly however short they are, of which a file runs only
// the last few: a font is loaded (seconds for one at the font figures), the
// window switches its mode (a tenth of a second without a window manager) or
// changes its size. Only lines that get as far as that part are counted: one
// that fails before it (a size the window may not have, a font file that is
// not there) costs nothing, changes nothing of what an earlier one set, and
// runs in its place. Each font format keeps its own font loaded, so the last
// of each runs. What a line passed over sets that costs nothing is still set
// (CommandSet::passOver): the lines after it, a full-screen line's windowed
// size above all, find what they would if it had run.
struct CostlyLine {
    SetCost cost;
    const char* what;
    unsigned long figure;
};
const CostlyLine costlyLines[] = {
    {SetCost::TrueTypeFont, "\"set font\"", inputLimits::configFontLoads},
    {SetCost::BitmapFont, "\"set font\"", inputLimits::configFontLoads},
    {SetCost::ScreenMode, "\"set fullscreen\"", inputLimits::configScreenModeSwitches},
    {SetCost::WindowSize, "\"set size\"", inputLimits::configWindowSizes},
};
constexpr size_t costlyKinds = sizeof(costlyLines) / sizeof(costlyLines[0]);

// What running `line` would cost, told by the command that runs it, with
// what that logs dropped.
SetCost lineCost(const std::string& line) {
    LogHold quiet;
    std::istringstream args(line);
    return (readCommandWord(args) == "set") ? CommandSet::cost(args) : SetCost::None;
}

// The kind of costly line a line of `cost` is, or costlyKinds for none.
size_t costlyKind(SetCost cost) {
    for (size_t i = 0; i < costlyKinds; i++) {
        if (cost == costlyLines[i].cost)
            return i;
    }
    return costlyKinds;
}

enum class LineTurn { Runs, PassedOver, NotRun };

// What one configuration file runs: its first configCommandLines command
// lines, of those only the last few costly ones of each kind (counted in a
// first pass over the file); the earlier ones are passed over.
class FileLineFigures {
public:
    explicit FileLineFigures(const std::array<unsigned long, costlyKinds>& costlyTotals = {})
        : commandLines("command", inputLimits::configCommandLines) {
        for (size_t i = 0; i < costlyKinds; i++)
            costly.emplace_back(costlyLines[i].what, costlyLines[i].figure, costlyTotals[i]);
    }

    // Counts a command line. `line` is its command part, or null where that
    // was too long to hold.
    LineTurn admits(const std::string* line) {
        if (!commandLines.admits())
            return LineTurn::NotRun;
        size_t kind = (line == nullptr) ? costlyKinds : costlyKind(lineCost(*line));
        return ((kind == costlyKinds) || costly[kind].admits()) ? LineTurn::Runs
                                                                : LineTurn::PassedOver;
    }

    void report(const std::string& file) const {
        commandLines.report(file);
        for (const LineFigure& figure : costly)
            figure.report(file);
    }

private:
    LineFigure commandLines;
    std::vector<LineFigure> costly;
};

// The word after `command` at the head of `line`, or an empty string.
std::string wordAfter(const char* command, const std::string& line) {
    std::istringstream words(line);
    std::string word;
    if (readCommandWord(words) == command)
        words >> word;
    return word;
}

// What a costly line passed over still does (CommandSet::passOver), with
// what that logs dropped: true where it leaves what it decides unknown.
bool passOver(const std::string& line) {
    LogHold quiet;
    std::istringstream args(line);
    readCommandWord(args);
    return CommandSet::passOver(args);
}

// The variable whose value a "set" line decides (CommandSet::decides), or
// null for none and for any other line.
const char* decidedBy(const std::string& line) {
    std::istringstream args(line);
    return (readCommandWord(args) == "set") ? CommandSet::decides(args) : nullptr;
}

// The values a "get" would show that no line has made where it stands, since
// the line before it that decided them was passed over (CommandSet::passOver):
// such a "get" answers once the file has run, with the value the file ends
// with. A later line that decides the value, run or recorded, makes it known.
class UnknownValues {
public:
    // After a line that worked or was passed over, deciding the value of
    // `variable` (null for none): `known` where it made that value.
    void set(const char* variable, bool known) {
        if (variable == nullptr)
            return;
        if (known)
            values.erase(variable);
        else
            values.insert(variable);
    }

    bool hides(const std::string& variable) const { return values.count(variable) > 0; }

private:
    std::set<std::string> values;
};

// Whether a line read is a command line at all: comment and blank lines cost
// nothing and are not counted.
bool isCommandLine(LineRead read, const std::string& line) {
    return (read == LineRead::TooLong) || !isBlankText(line);
}

// The folders that names read later may name, as they were before a first
// pass over a file set them.
class SavedFolders {
public:
    SavedFolders()
        : base(RunTime::getBaseDir()), pak(RunTime::getPakDir()), audio(RunTime::getAudioDir()),
          data(RunTime::getDataDir()) {}

    void restore() const {
        RunTime::setBaseDir(base);
        RunTime::setPakDir(pak);
        RunTime::setAudioDir(audio);
        RunTime::setDataDir(data);
    }

private:
    std::string base, pak, audio, data;
};

// The costly lines of each kind among the command lines the file may run,
// each told as it will be when it runs: the folders the lines before it set
// are set (quietly) while counting, and set back after, so a font's name
// names the file it will name.
std::array<unsigned long, costlyKinds> countCostlyLines(std::istream& in) {
    SavedFolders folders;
    std::array<unsigned long, costlyKinds> totals = {};
    unsigned long commands = 0;
    std::string line;
    for (LineRead read;
         (commands < inputLimits::configCommandLines) &&
         ((read = readCommandLine(in, line, inputLimits::configLineBytes)) != LineRead::End);) {
        if (!isCommandLine(read, line))
            continue;
        commands++;
        if (read == LineRead::TooLong)
            continue;
        SetCost cost = lineCost(line);
        if (cost == SetCost::Folder) {
            LogHold quiet;
            Command::command(line);
        }
        size_t kind = costlyKind(cost);
        if (kind != costlyKinds)
            totals[kind]++;
    }
    folders.restore();
    return totals;
}

} // namespace

// Lines are read within configLineBytes: a longer one is passed over, never
// held whole, and the file is refused by its size before any line is read.
// Comments and blank lines cost nothing; what a file may make the program do
// is bounded by the lines it runs (FileLineFigures) and what they may log by
// the failures it shows (CappedLog).
int Command::runFile(const std::string& file) {
    std::string configFile = expandHomeDirectory(file);
    Log::get(LOG_INFO) << "Loading config from \"" << configFile << "\"..." << '\n';

    ReadableFile f;
    if (f.open(configFile) != 0) {
        Log::get(LOG_ERROR) << "Could not open file! (" << f.reason() << ")" << '\n';
        return fileNotOpened;
    }
    struct stat info;
    if ((fstat(f.descriptor(), &info) != 0) ||
        !withinFileLimit("Configuration file", configFile, uint64_t(info.st_size),
                         inputLimits::configFileBytes))
        return fileTooLarge;

    CappedLog failures(LOG_ERROR, "Configuration file \"" + configFile + "\": ",
                       " more lines failed, not logged!\n");
    FileLineFigures figures(countCostlyLines(f.stream()));
    f.stream().clear();
    if (!f.stream().seekg(0)) {
        Log::get(LOG_ERROR) << "Could not read configuration file \"" << configFile << "\" again!"
                            << '\n';
        return fileNotRead;
    }
    std::string line;
    unsigned long number = 0;
    UnknownValues unknown;
    std::vector<std::string> deferredGets; // each a short variable name
    for (LineRead read; (read = readCommandLine(f.stream(), line, inputLimits::configLineBytes)) !=
                        LineRead::End;) {
        number++;
        bool tooLong = (read == LineRead::TooLong);
        if (!isCommandLine(read, line))
            continue;
        LineTurn turn = figures.admits(tooLong ? nullptr : &line);
        if (turn == LineTurn::NotRun)
            continue;
        if (tooLong) {
            failures.line() << "Line " << number << " of \"" << configFile << "\" is longer than "
                            << inputLimits::configLineBytes << " bytes, not run!" << '\n';
            failures.again() << "Error Code: " << lineTooLong << '\n';
        } else if (turn == LineTurn::PassedOver) {
            bool leftUnknown = passOver(line);
            unknown.set(decidedBy(line), !leftUnknown);
        } else if (std::string asked = wordAfter("get", line); unknown.hides(asked)) {
            deferredGets.push_back(asked);
        } else if (runFileLine(line, failures) == 0) {
            unknown.set(decidedBy(line), true);
        }
    }
    for (const std::string& variable : deferredGets)
        runFileLine("get " + variable, failures);
    failures.close();
    figures.report(configFile);
    return 0;
}

// A failing line logs its own message and its code while the file's failures
// are shown; past them, what it logs is kept only when it works. Its result
// is the line's.
int Command::runFileLine(const std::string& line, CappedLog& failures) {
    if (failures.showsNext()) {
        int error = command(line);
        if (error != 0)
            failures.line() << "Error Code: " << error << '\n';
        return error;
    }
    LogHold hold;
    int error = command(line);
    if (error == 0)
        hold.release();
    else
        failures.line();
    return error;
}

std::string Command::autoComplete(std::string begin) {
    std::vector<std::string> candidates;

    auto consider = [&](const std::string& word) {
        if ((word.size() >= begin.size()) && (word.compare(0, begin.size(), begin) == 0))
            candidates.push_back(word);
    };
    consider("help");
    for (auto& x : commands) {
        if (x)
            consider(x->name());
    }

    if (candidates.empty())
        return "";
    if (candidates.size() == 1)
        return candidates.at(0);

    std::string list;
    for (size_t i = 0; i < candidates.size(); i++) {
        if (i > 0)
            list += "/";
        list += candidates.at(i);
    }
    Log::get(LOG_USER) << list << '\n';

    std::string common = candidates.at(0);
    for (auto& word : candidates) {
        size_t n = 0;
        while ((n < common.size()) && (n < word.size()) && (common[n] == word[n]))
            n++;
        common.erase(n);
    }
    return common;
}
