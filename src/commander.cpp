/*
 * Parses program options through a small C-style interface over a command_t. command_init resets
 * it and registers -V/--version and -h/--help, and command_option adds more options. command_parse
 * walks argv once, calling each matched option's callback in order. Words that are not options,
 * and every word after "--", are collected in rest. Usage errors print to stderr and exit with
 * status 1, while version and help print and exit with 0. command_usage builds the aligned help
 * text.
 */
#include "commander.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// This never returns: a usage error ends the program with status 1 after pointing to --help.
void failParse(const command_t* self, const std::string& message) {
    std::cerr << self->name << ": " << message << std::endl;
    std::cerr << "Try \"" << self->name << " --help\" for the list of options." << std::endl;
    std::exit(1);
}

void versionCallback(command_t* self) {
    std::cout << self->version << std::endl;
    std::exit(0);
}

void helpCallback(command_t* self) {
    std::cout << command_usage(self) << std::flush;
    std::exit(0);
}

// Splits "--config <file>" into the long name and the argument name.
void splitLongForm(const std::string& text, std::string& name, std::string& argName) {
    std::string::size_type blank = text.find(' ');
    name = text.substr(0, blank);
    argName.clear();
    if (blank == std::string::npos)
        return;
    std::string::size_type open = text.find('<', blank);
    std::string::size_type close = text.find('>', blank);
    // At least one character is needed between the brackets: "--x <>" leaves argName empty, so
    // that option takes no argument.
    if ((open != std::string::npos) && (close != std::string::npos) && (close > open + 1))
        argName = text.substr(open + 1, close - open - 1);
}

const command_option_t* findOption(const command_t* self, const std::string& name) {
    for (const command_option_t& option : self->options) {
        // The first match wins, so an option registered after another with the same short or long
        // name is never found.
        if ((name == option.shortName) || (name == option.longName))
            return &option;
    }
    return nullptr;
}

} // namespace

void command_init(command_t* self, const char* name, const char* version) {
    self->name = (name != nullptr) ? name : "";
    self->version = (version != nullptr) ? version : "";
    self->options.clear();
    self->rest.clear();
    self->arg = nullptr;
    // These two are registered first, so they win any name clash with options added later.
    command_option(self, "-V", "--version", "output program version", versionCallback);
    command_option(self, "-h", "--help", "output help information", helpCallback);
}

void command_option(command_t* self, const char* shortName, const char* longName,
                    const char* description, command_callback_t callback) {
    command_option_t option;
    // Null texts become empty. An empty short name can never match, since command_parse looks up
    // only words of two or more characters.
    option.shortName = (shortName != nullptr) ? shortName : "";
    option.longText = (longName != nullptr) ? longName : "";
    splitLongForm(option.longText, option.longName, option.argName);
    option.description = (description != nullptr) ? description : "";
    option.callback = callback;
    self->options.push_back(option);
}

void command_parse(command_t* self, int argc, char** argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        std::string text = (argv[i] != nullptr) ? argv[i] : "";
        // A lone "-", or any word not starting with '-', is an operand, as is everything after
        // "--".
        if (optionsEnded || (text.size() < 2) || (text[0] != '-')) {
            self->rest.push_back(text);
            continue;
        }
        if (text == "--") {
            optionsEnded = true;
            continue;
        }

        // "--config=file" carries its argument inline.
        std::string name = text;
        bool hasInline = false;
        std::string inlineValue;
        std::string::size_type equals = text.find('=');
        // Only long forms split at '=': "-c=x" is looked up whole and reported as unknown.
        if ((text.compare(0, 2, "--") == 0) && (equals != std::string::npos)) {
            name = text.substr(0, equals);
            inlineValue = text.substr(equals + 1);
            hasInline = true;
        }

        const command_option_t* option = findOption(self, name);
        if (option == nullptr)
            failParse(self, "unknown option \"" + name + "\"");

        std::string value;
        if (!option->argName.empty()) {
            if (hasInline) {
                value = inlineValue;
            } else if ((i + 1 < argc) && (argv[i + 1] != nullptr) &&
                       !((argv[i + 1][0] == '-') && (argv[i + 1][1] != '\0'))) {
                value = argv[++i];
            } else {
                failParse(self,
                          "option \"" + name + "\" requires an argument <" + option->argName + ">");
            }
        } else if (hasInline) {
            failParse(self, "option \"" + name + "\" takes no argument");
        }

        // An option without a callback still consumes its argument. Each repeat of an option calls
        // its callback again.
        if (option->callback != nullptr) {
            // arg points into this iteration's local string, so it is valid only during the
            // callback and is cleared after it.
            self->arg = option->argName.empty() ? nullptr : value.c_str();
            option->callback(self);
            self->arg = nullptr;
        }
    }
}

void command_free(command_t* self) {
    // Name and version are left as they are.
    self->options.clear();
    self->rest.clear();
    self->arg = nullptr;
}

std::string command_usage(const command_t* self) {
    std::string text = "\n  Usage: " + self->name + " [options]\n\n  Options:\n\n";
    std::string::size_type width = 0;
    for (const command_option_t& option : self->options)
        width = std::max(width, option.shortName.size() + 2 + option.longText.size());
    for (const command_option_t& option : self->options) {
        std::string forms = option.shortName + ", " + option.longText;
        text +=
            "    " + forms + std::string(width - forms.size() + 4, ' ') + option.description + "\n";
    }
    return text + "\n";
}
