// The output suppression switches: quiet playback, and the temporary holds of long commands.
#include "editor/macro/output_switches.h"

namespace jex {

void quiet_on(Editor& ed) {
    ed.display.output_suppressed = true;
}

void quiet_off(Editor& ed) {
    // When output was not suppressed, ending a play requests no full redraw.
    if (!ed.display.output_suppressed) return;
    ed.display.output_suppressed = false;
    ed.redraw.full_redraw_pending = true;
}

void hold_output(Editor& ed) {
    // One slot keeps the earlier state, so holds must not nest: a second would save true and its
    // release would leave output off.
    ed.output.held_output_state = ed.display.output_suppressed;
    ed.display.output_suppressed = true;
}

void release_output(Editor& ed) {
    // Quiet playback stays quiet after a hold; unlike quiet_off, this requests no redraw.
    if (!ed.output.held_output_state) ed.display.output_suppressed = false;
}

void force_output(Editor& ed) {
    ed.output.forced_output_state = ed.display.output_suppressed;
    ed.display.output_suppressed = false;
}

void unforce_output(Editor& ed) {
    // Suppression returns only if force_output found it on.
    if (ed.output.forced_output_state) ed.display.output_suppressed = true;
}

} // namespace jex
