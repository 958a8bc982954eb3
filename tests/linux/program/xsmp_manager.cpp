// SPDX-License-Identifier: MIT
// A small X session manager for whole-program tests: it speaks the session management
// protocol (XSMP over ICE) to the clients that connect, driven line by line from its
// standard input, and reports what the clients do on its standard output:
//   listening SESSION_MANAGER-value   once it accepts clients
//   registered                        a client registered
//   save-yourself-done 0|1            a client finished a save
//   closed                            a client closed its connection
// Commands: "checkpoint" (save, no shutdown), "shutdown" (save before the session
// ends), "die" (end now), "quit" (the manager itself ends).
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// RegisterClient adds to this list, CloseConnection takes from it, and Command sends to its
// entries. A client that has connected but not yet registered is not in it, so commands pass it
// by.
std::vector<SmsConn> s_clients;

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Standard output is fully buffered when it is a pipe, so without the flush a test waiting for
    // the line would not see it until the buffer filled or the manager ended.
    std::fflush(stdout);
}

// The previous id a client may offer is ignored: it is registered under a freshly generated one.
// Commands are read by the same thread after this returns, so one sent in answer to "registered"
// reaches this client too.
Status RegisterClient(SmsConn connection, SmPointer, char*)
{
    // The id is allocated for the caller, who frees it once the reply has been made from it.
    char* id = SmsGenerateClientID(connection);
    const Status status = SmsRegisterClientReply(connection, id);
    std::free(id);
    s_clients.push_back(connection);
    Report("registered");
    return status;
}

void InteractRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Grants the second phase at once; the manager keeps no record of which clients are still in their
// first.
void SaveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

void SaveYourselfDone(SmsConn, SmPointer, Bool success)
{
    Report(std::string("save-yourself-done ") + (success ? "1" : "0"));
}

// Runs inside IceProcessMessages, called from main. Closing the ICE connection here makes that
// call return IceProcessMessagesConnectionClosed, and main then drops its own pointer without
// closing a second time.
void CloseConnection(SmsConn connection, SmPointer, int count, char** reasons)
{
    s_clients.erase(std::remove(s_clients.begin(), s_clients.end(), connection), s_clients.end());
    // Fetched before SmsCleanUp, which frees the session connection but leaves the ICE connection
    // under it open.
    IceConn ice = SmsGetIceConnection(connection);
    SmsCleanUp(connection);
    // Without negotiation the close takes effect at once instead of first asking the other side
    // whether it agrees.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    SmFreeReasons(count, reasons);
    Report("closed");
}

// The callback owns the array and each property in it, so both are freed; no value is kept.
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

// Since SetProperties stores nothing, the answer is an empty list. It still has to be sent,
// because the client is waiting for a reply.
void GetProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

// Runs when a client sets up the protocol, before it registers. The mask tells the library which
// callbacks are filled in, so a handler added or removed below needs its bit changed too. The
// handlers leave their SmPointer argument unused, so no manager data is set.
Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    // A nonzero status accepts the client.
    return 1;
}

// Clients on this machine need no authentication: the test's own processes.
Bool AnyHost(char*)
{
    return True;
}

// A line that matches no command, "quit" included, sends nothing. The clients' answers arrive
// later through IceProcessMessages in main, not during this loop.
void Command(const std::string& command)
{
    for (SmsConn client : s_clients) {
        if (command == "checkpoint") {
            SmsSaveYourself(client, SmSaveBoth, False, SmInteractStyleNone, False);
        } else if (command == "shutdown") {
            // Differs from a checkpoint only in the shutdown argument. Clients are not ended by
            // it; that takes a separate "die".
            SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
        } else if (command == "die") {
            SmsDie(client);
        }
    }
}

}  // namespace

int main()
{
    char error[256] = "";
    // AnyHost is needed in two places: here for the setup of the session protocol, and on each
    // listener below for the setup of the ICE connection that carries it.
    if (!SmsInitialize("voltrace-tests", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "xsmp_manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "xsmp_manager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AnyHost);
    }
    char* networkIds = IceComposeNetworkIdList(listenCount, listeners);
    // The sockets already listen at this point, so a client started on reading this line can
    // connect even before the loop below first accepts.
    Report(std::string("listening ") + networkIds);
    std::free(networkIds);

    std::vector<IceConn> connections;
    std::string input;
    bool running = true;
    while (running) {
        // The poll list is rebuilt every round: standard input at index 0, then the listeners,
        // then the connections. With 2 listeners, the listeners are at 1 and 2 and the first
        // connection is at 3.
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < listenCount; ++i) {
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        }
        for (IceConn connection : connections) {
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        // Any event counts, not just POLLIN, so a hang-up of the driving process also leads to the
        // read, which then returns 0 and ends the manager as "quit" would.
        if (fds[0].revents != 0) {
            char buffer[256];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            input.append(buffer, static_cast<std::size_t>(count));
            // A read may hold several commands or part of one. From "checkpoint\nshut" this runs
            // "checkpoint" and keeps "shut" until the rest of its line arrives.
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command == "quit") {
                    running = false;
                }
                Command(command);
            }
        }
        for (int i = 0; i < listenCount; ++i) {
            if (fds[1 + i].revents == 0) {
                continue;
            }
            IceAcceptStatus status;
            IceConn connection = IceAcceptConnection(listeners[i], &status);
            if (connection == nullptr) {
                continue;
            }
            // The handshake is finished here, so that only accepted connections enter the list.
            while (IceConnectionStatus(connection) == IceConnectPending) {
                IceProcessMessages(connection, nullptr, nullptr);
            }
            if (IceConnectionStatus(connection) == IceConnectAccepted) {
                connections.push_back(connection);
            } else {
                IceCloseConnection(connection);
            }
        }
        const std::vector<IceConn> watched = connections;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (fds[1 + listenCount + i].revents == 0) {
                continue;
            }
            const IceProcessMessagesStatus status = IceProcessMessages(watched[i], nullptr, nullptr);
            if (status != IceProcessMessagesSuccess) {
                connections.erase(std::find(connections.begin(), connections.end(), watched[i]));
                // After an I/O error the connection is still ours to close. In the other case, a
                // closed connection, the library has already released it and only the pointer had
                // to go.
                if (status == IceProcessMessagesIOError) {
                    IceSetShutdownNegotiation(watched[i], False);
                    IceCloseConnection(watched[i]);
                }
            }
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}
