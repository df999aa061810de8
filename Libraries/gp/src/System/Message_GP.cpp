#include "System/Message_GP.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The button sets as they appear, with the default answers that move the
// default away from the first button.
struct ButtonSetEntry
{
    int count;
    int answers[Message_GP::maxButtons];
};

constexpr ButtonSetEntry buttonSets[] = {
    {1, {Message_GP::answerOk}},
    {2, {Message_GP::answerOk, Message_GP::answerCancel}},
    {2, {Message_GP::answerYes, Message_GP::answerNo}},
    {3, {Message_GP::answerYes, Message_GP::answerNo, Message_GP::answerCancel}},
    {2, {Message_GP::answerRetry, Message_GP::answerCancel}},
    {3, {Message_GP::answerAbort, Message_GP::answerRetry, Message_GP::answerIgnore}},
};
constexpr int buttonSetCount = static_cast<int>(sizeof(buttonSets) / sizeof(buttonSets[0]));

// Title and handlers, shared by every thread that shows a box. Made on
// first use, so that it outlives every static object whose construction
// used it: a library that installs its handler while it starts (from a
// static constructor) can put the one before back from its destructor.
struct State
{
    std::mutex mutex;
    char title[Message_GP::maxTitleLength + 1] = "";
    std::shared_ptr<const Message_GP::Handler> handler;         // null: the platform handler
    std::shared_ptr<const Message_GP::Handler> platformHandler; // null: the default handler
};

State& state()
{
    static State shared;
    return shared;
}

std::mutex& stateMutex()
{
    return state().mutex;
}

// Puts `replacement` into `slot` under the lock; answers what was there.
Message_GP::Handler swapHandler(std::shared_ptr<const Message_GP::Handler>& slot, Message_GP::Handler replacement)
{
    std::shared_ptr<const Message_GP::Handler> made;
    if (replacement)
        made = std::make_shared<const Message_GP::Handler>(std::move(replacement));
    std::shared_ptr<const Message_GP::Handler> old;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        old = std::move(slot);
        slot = std::move(made);
    }
    return old ? *old : Message_GP::Handler();
}

} // namespace

bool Message_GP::Box::hasAnswer(int answer) const
{
    for (int i = 0; i < buttonCount; ++i)
        if (answers[i] == answer)
            return true;
    return false;
}

bool Message_GP::setTitle(const char* newTitle)
{
    if (!newTitle)
        newTitle = "Brimwell";
    std::lock_guard<std::mutex> lock(stateMutex());
    std::strncpy(state().title, newTitle, maxTitleLength);
    state().title[maxTitleLength] = '\0';
    return true;
}

std::string Message_GP::getTitle()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().title;
}

Message_GP::Box Message_GP::makeBox(const char* text, int buttons, int defaultAnswer)
{
    Box box;
    box.title = getTitle();
    box.text = text ? text : "";
    // Any set outside the table shows a plain OK box.
    box.buttons = (buttons >= 0 && buttons < buttonSetCount) ? buttons : buttonsOk;
    const ButtonSetEntry& entry = buttonSets[box.buttons];
    box.buttonCount = entry.count;
    for (int i = 0; i < maxButtons; ++i)
        box.answers[i] = i < entry.count ? entry.answers[i] : answerOk;
    // Only a later button can be named as the default: naming the first one,
    // a button the set lacks, or answerNone leaves the first button.
    box.defaultButton = 0;
    for (int i = 1; i < entry.count; ++i)
        if (entry.answers[i] == defaultAnswer)
            box.defaultButton = i;
    return box;
}

int Message_GP::show(const char* text, int buttons, int defaultAnswer)
{
    const Box box = makeBox(text, buttons, defaultAnswer);
    std::shared_ptr<const Handler> current;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        current = state().handler ? state().handler : state().platformHandler;
    }
    const int answer = current ? (*current)(box) : defaultHandler(box);
    return box.hasAnswer(answer) ? answer : answerOk;
}

Message_GP::Handler Message_GP::setHandler(Handler newHandler)
{
    return swapHandler(state().handler, std::move(newHandler));
}

Message_GP::Handler Message_GP::setPlatformHandler(Handler newHandler)
{
    return swapHandler(state().platformHandler, std::move(newHandler));
}

int Message_GP::defaultHandler(const Box& box)
{
    // One write per box so that boxes from different threads do not interleave.
    if (box.title.empty())
        std::fprintf(stderr, "%s\n", box.text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", box.title.c_str(), box.text.c_str());
    std::fflush(stderr);
    return box.defaultAnswer();
}

Message_GP::ScopedHandler::ScopedHandler(Handler h)
    : previous_(Message_GP::setHandler(std::move(h)))
{
}

Message_GP::ScopedHandler::~ScopedHandler()
{
    Message_GP::setHandler(std::move(previous_));
}
