"""SubsSupport's Podnapisi provider folder (stand-in); our `service` module lives here."""
