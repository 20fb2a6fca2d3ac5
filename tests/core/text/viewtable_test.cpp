/*
 * Drives a ViewTable and a std::map through the same 20000 random puts and removals, comparing
 * sizes after each step and the full contents at the end. The table is given views of strings that
 * the deque owns, so the deque is declared first and outlives it, while the map keeps its own
 * copies.
 */
#include "core/text/viewtable.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>

// Random additions, changes and removals, each checked against a map: the
// shifts after a removal must never lose an entry that probed past it.
TEST(ViewTable, AgreesWithAMapThroughRandomChanges)
{
    // A new seed on each run; the trace prints it with a failure, so that run can be repeated by
    // putting the number here.
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::deque<std::string> texts; // what the views point into
    for (int i = 0; i < 600; ++i)
        texts.push_back("name" + std::to_string(i));
    ViewTable table;
    std::map<std::string, std::string> model;
    for (int step = 0; step < 20000; ++step) {
        const std::string& key = texts[random() % texts.size()];
        const std::string& value = texts[random() % texts.size()];
        switch (random() % 3) {
        case 0:
        case 1:
            // Compared before the model changes, because Put must report true exactly when the key
            // was not there yet.
            EXPECT_EQ(table.Put(key, value), !model.contains(key));
            model[key] = value;
            break;
        default:
            table.RemoveIf([&](std::string_view k, std::string_view) { return k == key; });
            model.erase(key);
        }
        if (step % 500 == 0)
            // Removing many at once moves whole runs.
            table.RemoveIf([&](std::string_view k, std::string_view v) {
                // Names are 5 to 7 characters long, so only a sum of 12 is picked: name10 with
                // name42, or name7 with name100.
                const bool pick = (k.size() + v.size()) % 3 == 0;
                if (pick)
                    model.erase(std::string(k));
                return pick;
            });
        ASSERT_EQ(table.Size(), model.size());
    }
    for (const auto& text : texts) {
        const std::string_view* found = table.Find(text);
        const auto known = model.find(text);
        // An ASSERT, because the lines below follow known, which must not be the end iterator.
        ASSERT_EQ(found != nullptr, known != model.end()) << text;
        if (found) {
            EXPECT_EQ(*found, known->second) << text;
        }
    }
    std::size_t seen = 0;
    table.ForEach([&](std::string_view k, std::string_view v) {
        ++seen;
        EXPECT_EQ(model.at(std::string(k)), v);
    });
    EXPECT_EQ(seen, model.size());
    table.Clear();
    EXPECT_FALSE(table.Contains("name1"));
}
