"""The SubsSupport subtitle plugin (stand-in)."""
