// The dialogue with its searches' choices set by hand (SearchChoices of
// core/search/search_parts.h), for the tests, which run whole dialogues with
// the transform forced on or off and each way of laying rows. The program
// runs the dialogue of dialogue.h, whose searches choose for themselves.
#pragma once

#include "console/console.h"

struct SearchChoices;

// run_dialogue(console, processors) with every search made with `choices`;
// the output is the same byte for byte whatever they are.
int run_dialogue_tuned(Console& console, int processors, const SearchChoices& choices);
