// Value noise (placeholder until the noise family lands).
