#pragma once

// The time of day, behind a seam so that tests can fix it.
class Relogio {
public:
    virtual ~Relogio() = default;
    // Seconds since local midnight, with the fraction.
    virtual float segundosDesdeMeiaNoite() const = 0;
};
