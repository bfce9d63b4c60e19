// The completion page builds nothing beyond its form.
