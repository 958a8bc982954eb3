// SPDX-License-Identifier: MIT
#include "linux/platform/display_open_watch.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace voltrace {

namespace {

// One message held back, with copies of its context's texts.
struct HeldMessage {
    QtMsgType type;
    // The context holds bare pointers that need not outlive the handler's call, so the texts are
    // copied.
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

std::mutex s_mutex;  // Qt may log from its own threads while the platform starts
std::vector<HeldMessage> s_held;
std::string s_failureLine;
QtMessageHandler s_previous = nullptr;

// Undoes the storing of null as an empty string, so a replayed context again has null where it had
// no text.
const char* OrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    // Qt ends the process itself once a fatal message's handler returns. Leaving here with status
    // 2 prints the failure line alone and drops the held messages.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", s_failureLine.c_str());
        std::fflush(stderr);
        ::_exit(2);
    }
    s_held.push_back({type, context.file != nullptr ? context.file : "", context.line,
                      context.function != nullptr ? context.function : "",
                      context.category != nullptr ? context.category : "", text});
}

}  // namespace

CDisplayOpenWatch::CDisplayOpenWatch(std::string failureLine)
{
    // Stored before the handler goes in, because a fatal message may need it from then on.
    s_failureLine = std::move(failureLine);
    s_previous = qInstallMessageHandler(HoldMessage);
}

CDisplayOpenWatch::~CDisplayOpenWatch()
{
    End();
}

void CDisplayOpenWatch::End()
{
    if (!m_on) {
        return;
    }
    m_on = false;
    // Must come before the replay, or qt_message_output would hand each message back to
    // HoldMessage.
    qInstallMessageHandler(s_previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        // Taken out under the lock but replayed without it, so the mutex is not held while the
        // previous handler runs.
        held.swap(s_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                         OrNull(message.category));
        qt_message_output(message.type, context, message.text);
    }
}

}  // namespace voltrace
