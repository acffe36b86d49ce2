/*
 * Runs host code in the simulator to show how the host loads decks and finds one character's
 * decks. play_deck_loading refills the host's deck file with twenty-card decks for every character
 * except the chosen one, whose decks stay empty. It then runs the host's deck loading on the
 * shared deck object, and for each deck it runs the lookup site and reads the cards of the
 * container it hands back. Last, it runs the deck screen's order site and adds the order it
 * recorded. Results come back as indented text lines, or as one line saying where the run stopped.
 */
#include "sim/steps/deck_play.h"

#include "host/deck_sites.h"
#include "host/image.h"
#include "host/profile_deck_sites.h"
#include "host/vesk2_sites.h"
#include "sim/host/host_decks.h"
#include "sim/host/host_profile_decks.h"
#include "sim/runner/site_runner.h"

namespace sim {

namespace {

namespace sites = host::deck_sites;

// What the host's deck lookup hands on for the character's deck.
uint32_t run_deck_lookup(int32_t id, int32_t deck) {
    // The lookup site starts with esi on the shared deck object and a zeroed stack of 32-bit
    // words, so each esp offset is divided by four to find its slot; the deck slot is the stack's
    // last word.
    SiteRun run;
    run.entry = sites::lookup_site;
    run.resume = sites::lookup_resume;
    run.regs.esi = deck_object();
    run.stack.assign(sites::lookup_deck_esp_offset / 4 + 1, 0);
    run.stack[sites::lookup_character_esp_offset / 4] = static_cast<uint32_t>(id);
    run.stack[sites::lookup_deck_esp_offset / 4] = static_cast<uint32_t>(deck);
    SiteResult r = run_site(run);
    // A run that does not come back answers 0, which play_deck_loading treats as no container.
    return r.reached ? r.regs.eax : 0;
}

// Joins the values with single spaces, none leading or trailing; an empty vector gives an empty
// string.
template <class T>
std::string listed(const std::vector<T>& values) {
    std::string text;
    for (const T& v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

}  // namespace

std::vector<std::string> play_deck_loading(int32_t id) {
    // The count byte the host's deck loop reads; the cast to unsigned makes a negative id fail
    // this check along with ids at or past the count.
    uint8_t count = *host::at<const uint8_t>(host::vesk2_sites::deck_loop_count);
    if (static_cast<uint32_t>(id) >= count) return {"  the host reads decks for " + std::to_string(count) + " characters only"};
    auto& file = host_deck_file();
    // Cleared and refilled for every character so nothing from an earlier run stays; every deck of
    // another character holds twenty copies of 100 plus its deck index, so deck 2 holds card 102.
    file.clear();
    for (int32_t c = 0; c < count; ++c)
        for (uint16_t deck = 0; deck < sites::decks_per_character; ++deck)
            file.push_back(c == id ? std::vector<uint16_t>{} : std::vector<uint16_t>(20, static_cast<uint16_t>(100 + deck)));
    if (!run_deck_loading(deck_object())) return {"  the host's deck loading did not finish"};

    std::vector<std::string> lines;
    for (int32_t deck = 0; deck < static_cast<int32_t>(sites::decks_per_character); ++deck) {
        uint32_t container = run_deck_lookup(id, deck);
        // A zero container and a container with no cards both print as "no storage".
        std::vector<uint16_t> cards = container ? container_cards(container) : std::vector<uint16_t>{};
        lines.push_back("  character " + std::to_string(id) + " deck " + std::to_string(deck) + ": " +
                        (cards.empty() ? std::string("no storage") : listed(cards)));
    }
    SiteRun screen;
    screen.entry = host::profile_deck_sites::deck_order_site;
    screen.resume = host::profile_deck_sites::deck_order_resume;
    screen.thread_block = true;
    // The order line is added only when the screen site came back.
    if (run_site(screen).reached) lines.push_back("  deck screen order: " + listed(host_deck_order()));
    return lines;
}

}  // namespace sim
