/*
 * Builds a spring whose rest length is its two ends' current distance, or 1 when either end is
 * null.
 */
#include "model/spring.hpp"

namespace clothsim {

Spring::Spring(Particle* first_, Particle* second_, float stiffness_, float damping_)
    : first(first_),
      second(second_),
      restLength(first_ != nullptr && second_ != nullptr ? (first_->position - second_->position).length()
                                                         : 1.0f),
      stiffness(stiffness_),
      damping(damping_) {}

}  // namespace clothsim
