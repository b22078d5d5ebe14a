"""SubsSupport's subtitle providers (stand-in): one folder per provider."""
