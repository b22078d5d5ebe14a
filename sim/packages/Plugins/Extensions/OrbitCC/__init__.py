"""Stand-in of an outside plugin the control panel opens."""
