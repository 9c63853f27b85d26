/*
 * Drives CommandAvailability through a run of events and checks which of four commands are enabled
 * after each one. The first test reads the states back through isEnabled; the second listens for
 * them and counts what is reported.
 */
#include "document/CommandAvailability.h"

#include <gtest/gtest.h>

#include <map>

namespace {
using States = std::map<Command, bool>;

// Gathers the four states into a map, so that one comparison also catches a command that changed
// when it should not have.
States statesOf(const CommandAvailability &commands)
{
    States states;
    for (Command c : {Command::Save, Command::SaveAs, Command::Print, Command::RemoveListing})
        states[c] = commands.isEnabled(c);
    return states;
}
} // namespace

TEST(CommandAvailabilityTest, EachEventEnablesAndDisablesItsCommands)
{
    CommandAvailability commands;
    EXPECT_EQ(statesOf(commands), (States{{Command::Save, false},
                                          {Command::SaveAs, false},
                                          {Command::Print, false},
                                          {Command::RemoveListing, true}}));

    // The steps share one object, so each starts from the states the last one left. ListingSaved,
    // for instance, follows NewListing and turns on Save while SaveAs stays off.
    const struct
    {
        CommandEvent event;
        States after;
    } steps[] = {
        {CommandEvent::SelectedEntryAdded,
         {{Command::Save, false}, {Command::SaveAs, false}, {Command::Print, true}, {Command::RemoveListing, true}}},
        {CommandEvent::NewListing,
         {{Command::Save, false}, {Command::SaveAs, false}, {Command::Print, false}, {Command::RemoveListing, true}}},
        {CommandEvent::ListingSaved,
         {{Command::Save, true}, {Command::SaveAs, false}, {Command::Print, false}, {Command::RemoveListing, true}}},
        {CommandEvent::NewListing,
         {{Command::Save, false}, {Command::SaveAs, false}, {Command::Print, false}, {Command::RemoveListing, true}}},
        {CommandEvent::OpenCompleted,
         {{Command::Save, true}, {Command::SaveAs, true}, {Command::Print, false}, {Command::RemoveListing, true}}},
        {CommandEvent::EditingCommandCompleted,
         {{Command::Save, true}, {Command::SaveAs, true}, {Command::Print, true}, {Command::RemoveListing, true}}},
    };
    for (const auto &step : steps) {
        commands.apply(step.event);
        EXPECT_EQ(statesOf(commands), step.after) << static_cast<int>(step.event);
    }
}

TEST(CommandAvailabilityTest, ListenerHearsTheStartStatesThenOnlyChanges)
{
    CommandAvailability commands;
    std::vector<std::pair<Command, bool>> heard;
    commands.setListener([&](Command c, bool enabled) { heard.emplace_back(c, enabled); });
    // Setting the listener reports every command's current state at once, four calls before any
    // event.
    EXPECT_EQ(heard.size(), 4u);

    heard.clear();
    commands.apply(CommandEvent::SelectedEntryAdded);
    // Print is already enabled by the first event, so the repeated one must report nothing.
    commands.apply(CommandEvent::SelectedEntryAdded);
    EXPECT_EQ(heard, (std::vector<std::pair<Command, bool>>{{Command::Print, true}}));
}
