/*
 * Records, in order, every error, information and question box shown through it. A question either
 * gets the preset autoAnswer at once or, when autoAnswer is Pending, has its callback queued until
 * answer() is called. The object also holds a TMsgBoxesScope made on itself, declared last so it
 * is built after every recording member.
 */
#pragma once
// A test double of the library's message boxes: records every box and answers questions with a
// preset answer (or keeps them pending until the test answers).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "library/MsgBoxes.h"

struct RecordedBox {
    enum Kind { Error, Information, Question } kind;
    std::string title;
    std::string text;
    bool defaultYes = false;
};

class RecordingMsgBoxes : public IMsgBoxes {
public:
    explicit RecordingMsgBoxes(bool rightToLeft = false) : rtl(rightToLeft), scope(*this) {}

    void Error(const std::string& title, const std::string& text) override
    {
        boxes.push_back({RecordedBox::Error, title, text});
    }
    void Information(const std::string& title, const std::string& text) override
    {
        boxes.push_back({RecordedBox::Information, title, text});
    }
    void Question(const std::string& title, const std::string& text, bool defaultYes,
                  std::function<void(bool)> answer) override
    {
        boxes.push_back({RecordedBox::Question, title, text, defaultYes});
        // A null callback is recorded but never called, whether answered at once or later.
        if (autoAnswer == Pending) pending.push_back(std::move(answer));
        else if (answer) answer(autoAnswer == Yes);
    }
    bool RightToLeft() const override { return rtl; }

    // Answers the oldest pending question.
    void answer(bool yes)
    {
        // The queue must not be empty: front() on an empty deque is undefined.
        auto next = std::move(pending.front());
        pending.pop_front();
        if (next) next(yes);
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& b : boxes) out.push_back(b.text);
        return out;
    }

    // With the default No, every question the test does not prepare for is answered false at once.
    enum Answer { Yes, No, Pending } autoAnswer = No;
    bool rtl;
    std::vector<RecordedBox> boxes;
    std::deque<std::function<void(bool)>> pending;

private:
    TMsgBoxesScope scope;
};
