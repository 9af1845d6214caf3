#ifndef QUILLMOOR_TEST_SUPPORT_XSERVER_H
#define QUILLMOOR_TEST_SUPPORT_XSERVER_H

#include <string>

#include <sys/types.h>

// A private Xvfb server for one test, which never resets (a reset as one
// client leaves refuses the next one's connection), ended with the object.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Starts the server on the first free display and waits (generously) for
    // it to take connections; false, with `failure` set, when it does not.
    bool start();

    // ":N"; and the file its clients connect to besides the abstract socket.
    std::string display() const { return ":" + std::to_string(number); }
    std::string socketPath() const { return socketPathOf(number); }

    static std::string socketPathOf(int displayNumber);
    static bool xvfbInstalled();

    std::string failure;

private:
    pid_t pid = -1;
    int number = -1;
};

// A display number no server has, held for one test by its lock file (as a
// server holds its own), well above those servers take first: no server
// starts on it and no other test takes it meanwhile. Its lock and any socket
// put under its name go with the object.
class FreeDisplay {
public:
    FreeDisplay();
    FreeDisplay(const FreeDisplay&) = delete;
    FreeDisplay& operator=(const FreeDisplay&) = delete;
    ~FreeDisplay();

    bool held() const { return number >= 0; }
    std::string display() const { return ":" + std::to_string(number); }
    std::string socketPath() const { return XServer::socketPathOf(number); }

private:
    int number = -1;
};

#endif
