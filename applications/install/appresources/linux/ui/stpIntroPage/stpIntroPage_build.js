// The introduction page builds nothing beyond its form.
