// What the lessons' panel shows, which the studio's window and the web page both lay out: the list,
// a step with its action, pointer and question, the reveal once an answer is chosen, the foot.
#include "studio/lesson_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clothsim {
namespace {

constexpr const char* windy = R"(# Wind on the flag

## Blow

The wind pushes the flag. It flutters.

It flutters more with more wind.

Do: `flag --set windStrength=5 --keys 3s`
Look: lab windStrength
Question: What does the wind do?
- [ ] it pins the flag — the pole does that
- [x] it pushes the cloth — a force on every particle

## Watch

Look: plane

## Nothing to do

Only words.
)";

TEST(LessonView, ListsTheLessonsInOrderWithNoneOpen) {
    const LessonSession session;
    const std::vector<LessonTitle> titles = lessonTitles();
    const LessonView view = lessonView(session, titles);
    EXPECT_EQ(view.heading, "Lessons: pick one to begin");
    EXPECT_EQ(view.hint, "l hides the lessons");
    ASSERT_EQ(view.lessons.size(), titles.size());
    for (std::size_t k = 0; k < titles.size(); ++k) {
        EXPECT_EQ(view.lessons[k].label, std::to_string(k + 1));
        EXPECT_EQ(view.lessons[k].name, titles[k].name);
        EXPECT_EQ(view.lessons[k].title, titles[k].title);
    }
    EXPECT_EQ(view.lesson, "");
    EXPECT_EQ(view.place, "");
    EXPECT_TRUE(view.answers.empty());
}

// A step: where the learner is, its text, action, pointer and question; the answers' reasons and
// which one is right stay hidden until one is chosen, then every reason shows and the choice is
// named.
TEST(LessonView, ShowsAStepAndRevealsTheRightAnswerOnceOneIsChosen) {
    LessonSession session;
    session.openLesson(parseLesson("windy", windy));
    LessonView view = lessonView(session, {});
    EXPECT_TRUE(view.lessons.empty());
    EXPECT_EQ(view.heading, "Wind on the flag");
    EXPECT_EQ(view.lesson, "windy");
    EXPECT_EQ(view.step, 1);
    EXPECT_EQ(view.place, "step 1 of 3: Blow");
    EXPECT_EQ(view.text, "The wind pushes the flag. It flutters.\n\nIt flutters more with more wind.");
    EXPECT_EQ(view.action, "Do: flag --set windStrength=5 --keys 3s");
    EXPECT_EQ(view.doIt, "Do it");
    EXPECT_EQ(view.look, "Look: the lab's row windStrength");
    EXPECT_EQ(view.lookTarget, "lab");
    EXPECT_EQ(view.lookParameter, "windStrength");
    EXPECT_EQ(view.question, "Question: What does the wind do?");
    ASSERT_EQ(view.answers.size(), 2U);
    EXPECT_FALSE(view.answered);
    for (const AnswerView& answer : view.answers) {
        EXPECT_FALSE(answer.right || answer.chosen) << answer.text;
        EXPECT_EQ(answer.why, "") << answer.text;
    }
    EXPECT_EQ(view.answers[0].label, "A");
    EXPECT_EQ(view.answers[1].text, "it pushes the cloth");
    EXPECT_FALSE(view.canGoBack);
    EXPECT_TRUE(view.canGoOn);
    EXPECT_EQ(view.back + "|" + view.next + "|" + view.all, "Back|Next|All lessons");

    session.answer(0);
    view = lessonView(session, {});
    EXPECT_TRUE(view.answered);
    EXPECT_EQ(view.answers[0].text, "it pins the flag (your answer)");
    EXPECT_TRUE(view.answers[0].chosen);
    EXPECT_FALSE(view.answers[0].right);
    EXPECT_EQ(view.answers[0].why, "the pole does that");
    EXPECT_EQ(view.answers[1].text, "it pushes the cloth");
    EXPECT_TRUE(view.answers[1].right);
    EXPECT_FALSE(view.answers[1].chosen);
    EXPECT_EQ(view.answers[1].why, "a force on every particle");
}

// A step that does nothing and asks nothing shows neither; the plane is pointed at as itself, with
// the key that shows it; the last step leads on nowhere; a fault stays until the learner moves.
TEST(LessonView, LeavesOutWhatAStepLacksAndShowsAFault) {
    // The first step's action opens no scene, and tablecloth has no wind.
    std::string text = windy;
    text.replace(text.find("flag --set"), std::string("flag ").size(), "");
    Studio studio(*findScene("tablecloth"));  // before the session, whose replay presses into it
    LessonSession session;
    session.openLesson(parseLesson("windy", text));
    session.doIt(studio);
    EXPECT_EQ(lessonView(session, {}).progress, "Doing it: 0 of 4 presses");
    EXPECT_EQ(lessonView(session, {}).stop, "Stop");
    session.finish();
    LessonView view = lessonView(session, {});
    EXPECT_EQ(view.progress, "");
    EXPECT_NE(view.fault.find("tablecloth has no windStrength"), std::string::npos) << view.fault;

    session.next();
    view = lessonView(session, {});
    EXPECT_EQ(view.fault, "");
    EXPECT_EQ(view.action, "");
    EXPECT_EQ(view.doIt, "");
    EXPECT_EQ(view.look, "Look: the planes of stability (P shows them)");
    EXPECT_EQ(view.lookTarget, "plane");
    EXPECT_EQ(view.lookParameter, "");
    EXPECT_EQ(view.question, "");
    EXPECT_TRUE(view.answers.empty());
    EXPECT_TRUE(view.canGoBack);

    session.next();
    view = lessonView(session, {});
    EXPECT_EQ(view.place, "step 3 of 3: Nothing to do");
    EXPECT_EQ(view.look, "");
    EXPECT_EQ(view.lookTarget, "");
    EXPECT_FALSE(view.canGoOn);
}

TEST(LessonView, NamesEveryTargetAsThePageFindsIt) {
    EXPECT_EQ(lookTargetName(LessonLook::Target::cloth), "cloth");
    EXPECT_EQ(lookTargetName(LessonLook::Target::graph), "graph");
    EXPECT_EQ(lookTargetName(LessonLook::Target::plane), "plane");
    EXPECT_EQ(lookTargetName(LessonLook::Target::stability), "stability");
    EXPECT_EQ(lookTargetName(LessonLook::Target::lab), "lab");
}

}  // namespace
}  // namespace clothsim
