#include "studio/stability_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/mode_stability.hpp"
#include "session/planes.hpp"
#include "studio/figures.hpp"

namespace clothsim {

namespace {

constexpr size_t limitsPerLine = 2;
constexpr size_t limitsIndent = 7;  // under the first method's name, past "limits:"

// A step as the user set it: "0.01", "1e-06".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// A figure of the analysis, three significant digits with their zeros ("0.0560", "2.80", "2090").
std::string figure(double value, int digits = 3) { return significantFigure(value, digits); }

// An estimate's figure is marked "~", one that may be high "<~".
std::string limitOf(double critical, Accuracy accuracy) {
    std::string text = accuracy == Accuracy::exact ? "" : accuracy == Accuracy::estimate ? "~" : "<~";
    if (std::isinf(critical)) return text.append("none");
    if (critical == 0.0) return text.append("no step");
    return text.append(figure(critical)).append(" s");
}

// "key step 0.01 s in 2 sub-steps of 0.005 s = 0.388 × the limit"
StabilityLine stepLine(const char* name, float step, int substeps, double critical) {
    const double perSubstep = step / static_cast<double>(substeps);
    std::string text = std::string(name) + " " + number(step) + " s";
    if (substeps > 1)
        text += " in " + std::to_string(substeps) + " sub-steps of " + number(perSubstep) + " s";
    if (std::isinf(critical)) return {text + ": no limit", false};
    const double ratio = stepRatio(perSubstep, critical);
    if (std::isinf(ratio)) return {text + ": no step is stable", true};
    return {text + " = " + figure(ratio) + " × the limit", ratio > 1.0};
}

}  // namespace

double pressAmplification(const Stability& stability, const Stepping& stepping, float step) {
    const Mode fastest{stability.omegaMax * stability.omegaMax, stability.dampingMax};
    const int substeps = std::max(stepping.substeps, 1);
    // A damped step shrinks a motion (Verlet's map below 1); the factor says how much it can grow.
    return std::max(
        1.0,
        std::pow(amplification(stepping.method, static_cast<double>(step) / substeps, fastest), substeps));
}

std::vector<StabilityLine> stabilityLines(const Stability& stability, const Stepping& stepping,
                                          bool contact) {
    const double critical = criticalStepOf(stability, stepping.method);
    if (std::isnan(critical)) return {{"no stability figures: the cloth is no longer finite", true}};
    const std::string method(nameOf(stepping.method));
    const std::string estimated = mayBeHigh(stability, stepping.method)    ? " (estimate, may be high)"
                                  : isEstimate(stability, stepping.method) ? " (estimate)"
                                                                           : "";
    std::vector<StabilityLine> lines;
    if (std::isinf(critical)) {
        lines.push_back({method + " is stable at any step" + estimated, false});
    } else if (critical == 0.0) {
        lines.push_back({method + " is stable at no step" + estimated, true});
    } else {
        lines.push_back(
            {method + " is stable up to a step of " + figure(critical) + " s" + estimated, false});
    }
    const int substeps = std::max(stepping.substeps, 1);
    lines.push_back(stepLine("key step", stepping.keyStep, substeps, critical));
    lines.push_back(stepLine("move step", stepping.moveStep, substeps, critical));
    lines.push_back({"fastest motion " + figure(stability.omegaMax) + " rad/s, damped at up to " +
                         figure(stability.dampingMax) + " /s",
                     false});
    // While a step is over the limit, by how much a press grows it; four digits, which a factor
    // near 1 needs: 1.000 keeps the motion, 1.120 grows it.
    if (lines[1].overLimit || lines[2].overLimit) {
        const double key = pressAmplification(stability, stepping, stepping.keyStep);
        const double move = pressAmplification(stability, stepping, stepping.moveStep);
        lines.push_back(
            {"a press of s multiplies it by " + figure(key, 4) + ", a corner move by " + figure(move, 4),
             false});
    }
    // Every method's limit, two to a line, short enough for a panel beside the graph.
    std::string limits = "limits:";
    for (size_t k = 0; k < methodNames.size(); ++k) {
        if (k > 0 && k % limitsPerLine == 0) {
            lines.push_back({limits, false});
            limits = std::string(limitsIndent, ' ');
        } else if (k > 0) {
            limits += "  ";
        }
        limits.append(" ")
            .append(methodNames[k].name)
            .append(" ")
            .append(limitOf(stability.criticalStep[k], stability.accuracy[k]));
    }
    lines.push_back({limits, false});
    if (const std::string buckling = bucklingNote(stability); !buckling.empty())
        lines.push_back({buckling, true});
    if (contact) lines.push_back({std::string(contactLeftOut), false});
    return lines;
}

}  // namespace clothsim
