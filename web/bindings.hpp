#pragma once

// The studio session of the web page, as C functions for the page's JavaScript (cwrap): the same
// Studio, keys, mouse, numbers, help and recording as the studio's window, and the cells and the
// camera matrix for its WebGL drawing. One session per page, as one per window. Strings returned
// stay valid until the next call that returns a string.
extern "C" {

int clothsim_scene_count();
const char* clothsim_scene_name(int index);
const char* clothsim_scene_title(int index);
// The index of the scene on show.
int clothsim_scene_index();
// Starts scene `index` fresh and paused, as the studio's keys 1 to 7 do.
void clothsim_open(int index);

// A key as the canvas receives it; whether the picture changed.
int clothsim_key(int key);
// Every press and setting of a clothsim script, in order, as keys of the canvas and changes in
// the panel: "" when done, otherwise the fault in one line (a malformed script presses nothing; a
// refused setting stops the script there).
const char* clothsim_keys(const char* script);
// NAME=VALUE in the running scene, recorded as [NAME=VALUE]: "" when taken, otherwise why not.
const char* clothsim_set(const char* name, const char* value);
// A frame of the page at `now` seconds: a step of play when one is due (see FramePacing); whether
// it stepped. Then the frame that shows it is on screen.
int clothsim_frame(double now);
void clothsim_shown(double now);
int clothsim_playing();
void clothsim_set_playing(int playing);

int clothsim_help_shown();
int clothsim_strain_colours();
// The numbers, a halt's explanation, the last save's notice and the help: lines separated by "\n".
const char* clothsim_status();
const char* clothsim_halt();
const char* clothsim_notice();
const char* clothsim_help();
// The presses since the scene started, as a clothsim script; whether the hand moved the cloth.
const char* clothsim_script();
int clothsim_hand_moved();
// The cloth as `clothsim --state` writes it.
const char* clothsim_state_csv();
// Where the key "k" saves its recordings.
const char* clothsim_recordings_folder();

// The mouse, in pixels of a view of width x height, (0, 0) its top-left corner; button 0 is the
// left one, 2 the right one.
void clothsim_mouse_press(int button, double x, double y, int width, int height);
void clothsim_mouse_release(int button);
void clothsim_mouse_move(double x, double y, int width, int height);
void clothsim_wheel(int closer);

// Builds the picture of a view of width x height: returns how many vertices it has, filled
// triangles or outline segments (clothsim_outlines says which), each as six floats at
// clothsim_vertex_data (x, y, z, red, green, blue), and the clip matrix at clothsim_clip_matrix.
int clothsim_build_picture(int width, int height);
int clothsim_outlines();
const float* clothsim_vertex_data();
const float* clothsim_clip_matrix();
// The colour behind the cloth: red, green, blue.
const float* clothsim_background_colour();

// The strain colours: the strain shown fully red, and the colour of a strain as red, green, blue.
float clothsim_full_strain();
const float* clothsim_strain_colour(float strain);

// The lab: the parameters of session/parameters.hpp, in the table's order. Values are texts as a
// recording writes them; a slider goes from position 0 to 1 as the studio's do.
int clothsim_parameter_count();
const char* clothsim_parameter_name(int index);
const char* clothsim_parameter_unit(int index);
const char* clothsim_parameter_description(int index);
// The values it takes: "1e-06 to 1", or the methods' names.
const char* clothsim_parameter_range(int index);
int clothsim_parameter_logarithmic(int index);
int clothsim_parameter_integer(int index);
int clothsim_parameter_is_method(int index);
// Whether a change starts the scene over: the page sets it where its slider is let go.
int clothsim_parameter_restarts(int index);
// Whether the scene on show has it.
int clothsim_parameter_in_scene(int index);
// Its value in the running scene, and the scene's own.
const char* clothsim_parameter_value(int index);
const char* clothsim_parameter_scene_value(int index);
// Where its slider shows the running value, and the value a hand sets at `position`.
double clothsim_parameter_position(int index);
const char* clothsim_parameter_value_at(int index, double position);
// Back to the scene's own value, recorded as the studio's button records it.
void clothsim_restore(int index);
// The methods' names, in the order of their list.
int clothsim_method_count();
const char* clothsim_method_name(int index);

// The stability lines for the steps in effect: their count, then each line's text and whether its
// step is over the limit (shown in the warning colour). The count takes the lines afresh.
int clothsim_stability_lines();
const char* clothsim_stability_line(int index);
int clothsim_stability_over_limit(int index);

// The energy graph: the samples of the last steps, oldest first, as four floats each (kinetic,
// gravitational, elastic, total) at clothsim_energy_data, each the height within the plot from
// 0 at its bottom to 1 at its top, NaN where the cloth is no longer finite; returns the count.
// Then the heights of zero (NaN when outside) and of the energies' labels, from the same axis.
int clothsim_energy_graph();
const float* clothsim_energy_data();
int clothsim_energy_capacity();
float clothsim_energy_zero();
// The energies at the plot's top and bottom, as "+1.2e+03", and the scale's name.
const char* clothsim_energy_top();
const char* clothsim_energy_bottom();
const char* clothsim_energy_scale();
}
