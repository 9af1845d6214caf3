/*
 * Lists the configuration files to try, then runs them in order until one opens.
 */
#include "commands/configurationSearch.h"

#include "UserFolders.h"
#include "config.h"

std::vector<std::string> configurationFiles(const std::string& chosen) {
    if (!chosen.empty())
        return {chosen};
    // With no file chosen, the default name is tried in the working folder, then under
    // DEFAULT_CONFIG_PATH, then under the install share folder.
    return {DEFAULT_CONFIG_FILE, std::string(DEFAULT_CONFIG_PATH) + "/" + DEFAULT_CONFIG_FILE,
            installShareFolder() + "/" + DEFAULT_CONFIG_FILE};
}

int runConfiguration(const std::vector<std::string>& files,
                     const std::function<int(const std::string&)>& execute) {
    for (const std::string& file : files) {
        int result = execute(file);
        // Any other result, an error included, ends the search; an empty list yields
        // fileNotOpened.
        if (result != Command::fileNotOpened)
            return result;
    }
    return Command::fileNotOpened;
}
