#pragma once

#include <functional>
#include <string>

// The one message box of the system. Every user-visible message (chunk
// failures, load errors, out-of-memory reports) goes through Message_GP::show.
//
// A replaceable handler answers the box. The window library, while it is
// started, puts its dialog in the platform slot; a handler installed with
// setHandler (tests, usually through Message_GP::ScopedHandler, to capture
// messages and choose the answer) comes before it. With neither, the default
// handler writes the title and the text to standard error and answers the
// default button.
//
// show() may be called from any thread; it blocks that thread until the
// handler answers. The handler is called without any lock held, so it may
// itself call show() or replace the handler.
class Message_GP
{
public:
    // Button sets (the `buttons` argument of show).
    enum ButtonSet : int
    {
        buttonsOk = 0,
        buttonsOkCancel = 1,
        buttonsYesNo = 2,
        buttonsYesNoCancel = 3,
        buttonsRetryCancel = 4,
        buttonsAbortRetryIgnore = 5,
    };

    // Answers returned by show, also used to name the default button.
    // answerNone as the default leaves the first button the default.
    enum Answer : int
    {
        answerOk = 0,
        answerCancel = 1,
        answerYes = 2,
        answerNo = 3,
        answerAbort = 4,
        answerRetry = 5,
        answerIgnore = 6,
        answerNone = 7,
    };

    static constexpr int maxTitleLength = 255;
    static constexpr int maxButtons = 3;

    // A message box as the handler sees it.
    struct Box
    {
        std::string title;
        std::string text;
        int buttons = buttonsOk;      // the set shown: 0..5 (any other set shows OK)
        int buttonCount = 1;
        int answers[maxButtons] = {answerOk, answerOk, answerOk}; // answer of each button, left to right
        int defaultButton = 0;        // index into answers

        int defaultAnswer() const { return answers[defaultButton]; }
        // True when `answer` is one of this box's buttons.
        bool hasAnswer(int answer) const;
    };

    // Answers the box with the answer of the pressed button.
    using Handler = std::function<int(const Box&)>;

    // Sets the title of every later box, cut to 255 characters;
    // null sets the maker's name "Brimwell". Always true.
    static bool setTitle(const char* title);
    static std::string getTitle();

    // Shows `text` with the button set and default button and answers the
    // button pressed. An answer that is not one of the box's buttons counts
    // as answerOk.
    static int show(const char* text, int buttons, int defaultAnswer);

    // The box show() would present (title, buttons, default button).
    static Box makeBox(const char* text, int buttons, int defaultAnswer);

    // Installs `handler` and returns the one it replaces; an empty handler
    // puts the platform handler (or the default one) back.
    static Handler setHandler(Handler handler);

    // The handler that shows boxes when setHandler's slot is empty: the
    // window library's dialog while the library is started. Returns the one
    // it replaces; an empty handler leaves the default handler.
    static Handler setPlatformHandler(Handler handler);

    // Writes "title: text" to standard error; answers the default button.
    static int defaultHandler(const Box& box);

    // Installs a handler for its own lifetime and restores the previous one.
    class ScopedHandler
    {
    public:
        explicit ScopedHandler(Handler handler);
        ~ScopedHandler();
        ScopedHandler(const ScopedHandler&) = delete;
        ScopedHandler& operator=(const ScopedHandler&) = delete;

    private:
        Handler previous_;
    };
};
