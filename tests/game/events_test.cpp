/*
 * Checks in what order the event hub runs its handlers, how it treats duplicates, and what happens
 * when a handler changes the list during a raise. Listeners append their names to one shared log,
 * g_order, and the fixture's tests compare that log with the expected sequence. The hub's events
 * are statics that outlive a test, so the fixture empties the log before each test and the three
 * events it uses afterwards. Two further tests need no fixture: one reads the hub's declarations,
 * the other the static input values.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/core/events.h"

namespace rimfire {
namespace {

std::vector<std::string> g_order;

// A handler is identified by object and method together, so one listener can be subscribed through
// several of its methods. The methods that change the list dereference event unchecked, so a test
// must set it before raising.
struct Listener {
  std::string name;
  Event* event = nullptr;
  Listener* toAdd = nullptr;
  void OnEvent() { g_order.push_back(name); }
  void OnEventOnce() {
    g_order.push_back(name);
    *event -= Bind<&Listener::OnEventOnce>(this);
  }
  void OnEventAdds() {
    g_order.push_back(name);
    *event += Bind<&Listener::OnEvent>(toAdd);
  }
  void OnSlot(int slot) { g_order.push_back(name + std::to_string(slot)); }
  // Removes another subscriber (and optionally adds one) when it runs.
  Listener* toRemove = nullptr;
  // Only the OnEvent binding of toRemove is taken off; a listener subscribed through another
  // method would stay. A null toAdd means nothing is added.
  void OnEventRemoves() {
    g_order.push_back(name);
    *event -= Bind<&Listener::OnEvent>(toRemove);
    if (toAdd) *event += Bind<&Listener::OnEvent>(toAdd);
  }
};

class EventsTest : public testing::Test {
 protected:
  void SetUp() override { g_order.clear(); }
  // The listeners are locals of the test body and are gone by now. A subscription left behind
  // would make the next raise call into a dead object.
  void TearDown() override {
    Events::PlayerDied.ClearForTests();
    Events::JumpRequested.ClearForTests();
    Events::SwapWeaponRequested.ClearForTests();
  }
};

TEST_F(EventsTest, NewestSubscriberRunsFirst) {
  Listener a{"A"}, b{"B"}, c{"C"};
  Events::JumpRequested += Bind<&Listener::OnEvent>(&a);
  Events::JumpRequested += Bind<&Listener::OnEvent>(&b);
  Events::JumpRequested += Bind<&Listener::OnEvent>(&c);
  Events::JumpRequested.Call();
  EXPECT_EQ(g_order, (std::vector<std::string>{"C", "B", "A"}));
  Events::JumpRequested -= Bind<&Listener::OnEvent>(&b);
  Events::JumpRequested -= Bind<&Listener::OnEvent>(&b);  // not subscribed: nothing
  g_order.clear();
  Events::JumpRequested.Call();
  EXPECT_EQ(g_order, (std::vector<std::string>{"C", "A"}));
}

TEST_F(EventsTest, DuplicateSubscriptionIsReportedAndRunsTwice) {
  Listener a{"A"};
  // The capture has to exist before the second subscription, because the error is logged by +=
  // itself and not by the raise.
  rf::LogCapture log;
  Events::PlayerDied += Bind<&Listener::OnEvent>(&a);
  Events::PlayerDied += Bind<&Listener::OnEvent>(&a);
  EXPECT_EQ(log.Messages(rf::LogLevel::Error),
            std::vector<std::string>{"Event duplicate subscription detected: PlayerDied"});
  Events::PlayerDied.Call();
  EXPECT_EQ(g_order.size(), 2u);
  // One -= takes off one of the two copies, so the next raise logs a single entry.
  Events::PlayerDied -= Bind<&Listener::OnEvent>(&a);
  g_order.clear();
  Events::PlayerDied.Call();
  EXPECT_EQ(g_order.size(), 1u);
  // A different method of the same target is a different handler.
  Events::PlayerDied += Bind<&Listener::OnEventOnce>(&a);
  // Still the one message from the duplicate above; the new binding added none.
  EXPECT_EQ(log.Messages(rf::LogLevel::Error).size(), 1u);
}

TEST_F(EventsTest, HandlersChangingTheListDuringARaise) {
  Listener first{"first"}, self{"self"}, adder{"adder"}, late{"late"};
  self.event = adder.event = &Events::JumpRequested;
  adder.toAdd = &late;
  // Newest runs first, so the raise goes adder, self, first. The oldest handler comes after both
  // changes to the list and must still be reached.
  Events::JumpRequested += Bind<&Listener::OnEvent>(&first);
  Events::JumpRequested += Bind<&Listener::OnEventOnce>(&self);
  Events::JumpRequested += Bind<&Listener::OnEventAdds>(&adder);
  Events::JumpRequested.Call();
  // The added handler waits for the next raise; the self-removing one did not disturb this one.
  EXPECT_EQ(g_order, (std::vector<std::string>{"adder", "self", "first"}));
  g_order.clear();
  Events::JumpRequested -= Bind<&Listener::OnEventAdds>(&adder);
  Events::JumpRequested.Call();
  // late was subscribed last and so leads. self took itself off in the first raise, and adder was
  // removed by hand, so it can't subscribe late a second time.
  EXPECT_EQ(g_order, (std::vector<std::string>{"late", "first"}));
}

TEST_F(EventsTest, AHandlerRemovingAnotherLeavesEveryOtherHandlerRunningOnce) {
  // A, B, C subscribed in that order; C, running first, changes the list.
  struct Case {
    const char* name;
    const char* removed;  // by C
    bool adds;            // C also subscribes D
    std::vector<std::string> order;
  };
  // In the second case the removed handler is the very next to run, so the raise must step over B
  // to A. In the third, one goes and one comes, leaving the list as long as before; D must still
  // wait and B must run once.
  const Case cases[] = {
      {"an older one, not yet run", "A", false, {"C", "B"}},
      {"the next one", "B", false, {"C", "A"}},
      {"one and adds another", "A", true, {"C", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_order.clear();
    Listener a{"A"}, b{"B"}, cc{"C"}, d{"D"};
    Listener* byName[] = {&a, &b};
    cc.event = &Events::JumpRequested;
    // The first letter picks the listener: "A" gives index 0 and &a, "B" gives 1 and &b. Another
    // letter would read past the array.
    cc.toRemove = byName[c.removed[0] - 'A'];
    if (c.adds) cc.toAdd = &d;
    Events::JumpRequested += Bind<&Listener::OnEvent>(&a);
    Events::JumpRequested += Bind<&Listener::OnEvent>(&b);
    Events::JumpRequested += Bind<&Listener::OnEventRemoves>(&cc);
    Events::JumpRequested.Call();
    EXPECT_EQ(g_order, c.order);
    // The listeners end with this pass of the loop, so their subscriptions must go before the next
    // pass raises the event.
    Events::JumpRequested.ClearForTests();
  }
}

TEST_F(EventsTest, PayloadReachesEveryHandler) {
  Listener a{"a"}, b{"b"};
  Events::SwapWeaponRequested += Bind<&Listener::OnSlot>(&a);
  Events::SwapWeaponRequested += Bind<&Listener::OnSlot>(&b);
  Events::SwapWeaponRequested.Call(-1);
  // Slot -1 is appended as text, so "b" becomes "b-1"; the newer handler b comes first here too.
  EXPECT_EQ(g_order, (std::vector<std::string>{"b-1", "a-1"}));
}

TEST(Events, HubDeclaresEveryEventUnderItsOwnName) {
  const auto& all = Events::All();
  ASSERT_EQ(all.size(), 58u);
  EXPECT_EQ(all.front()->name(), "ApplicationPaused");
  EXPECT_EQ(all.back()->name(), "ZombieHeadshot");
  std::set<std::string> names;
  for (auto* e : all) names.insert(e->name());
  // The set drops repeats, so 58 names from 58 entries means that no two events share one.
  EXPECT_EQ(names.size(), 58u);
  // Names are compared letter by letter with the spelling of the identifier, so changing the
  // spelling in one place only fails here.
  EXPECT_EQ(Events::ZobmieKilled.name(), "ZobmieKilled");
  EXPECT_EQ(Events::PlayerFinishGreandeThrow.name(), "PlayerFinishGreandeThrow");
  EXPECT_EQ(Events::RequestMenuDownloading.name(), "RequestMenuDownloading");
}

TEST(InputControllerValues, StayAtTheLastWrittenValue) {
  InputController::VerticalMovement = 0.7f;
  InputController::IsRun = true;
  EXPECT_FLOAT_EQ(InputController::VerticalMovement, 0.7f);
  EXPECT_TRUE(InputController::IsRun);
  // These are statics too; they are put back so that later tests don't start with movement or
  // running switched on.
  InputController::VerticalMovement = 0;
  InputController::IsRun = false;
}

}  // namespace
}  // namespace rimfire
